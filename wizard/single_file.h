// Single members of package 0 (driver.tab, license.txt, readme.txt) that the
// wizard reads itself. They are extracted into a private folder of the
// installer on the boot drive, never into a folder of the user's, so that an
// existing file of the same name is neither read nor deleted; the folder is
// removed again with the file.
#pragma once

// Extracts member `name` of package 0 into the private folder and makes that
// folder the current directory, so the caller opens the file by its bare
// name. 0 when the folder could be made (the member may still be missing:
// then no file is there), 1 when it could not.
int extract_single_file(const char* name);

// Deletes the extracted file and the private folder, and returns to the boot
// drive's root. Safe to call when nothing was extracted.
void remove_single_file(const char* name);

// The private folder's OS/2 path ("C:\KXW01234.TMP"); empty while none exists.
const char* single_file_folder();
