// The search of the program's own file for a marker text.
#pragma once

// File offset of the first occurrence of marker in installer_file, or -1.
// Always searches from the start of the file; moves the file position.
long find_marker(const char* marker);
