// The wizard: one dialog procedure for every page, moving page_index and
// ending each page to show the next. installer_entry runs the pages.
#pragma once

#include "os2.h"

#define DESTINATION_MESSAGE                                                                                  \
  "Please enter the destination directory as a full path with its drive, for example C:\\QRX. The root "     \
  "directory of a drive cannot be the destination."

// The dialog procedure of every wizard page.
MRESULT wizard_dialog_proc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// Takes the destination typed on page 7 into user_path, one trailing
// backslash removed. 0 when it names a directory below a drive's root
// (X:\...), 1 when it does not; user_path is then unchanged.
int take_destination(const char* text);

// Resets the wizard's own variables (tests run several wizards in one process).
void reset_wizard();
