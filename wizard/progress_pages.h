// The progress page (index 10), which runs the install worker, and the
// finish page (index 11), which ends the install log and may restart.
#pragma once

#include <cstdint>

#include "os2.h"

#define DELETE_QUESTION "Do you wish to delete the files that were already copied?"
#define WORKER_START_FAILED_MESSAGE "The installation could not be started."
#define WORKER_STACK_SIZE 32768

// The finish page of an installation that was aborted or failed: its own
// title and text, and "Reboot later" chosen, since nothing asks for a restart.
#define FINISH_TITLE_NOT_COMPLETED "Veltrona Brightline Installation Not Completed"
#define FINISH_TEXT_NOT_COMPLETED                                                               \
  "Installation of Veltrona Brightline did not complete; the messages before this page told " \
  "why. Run the installer again to install the product."
// "Reboot now" when the machine cannot be restarted.
#define REBOOT_FAILED_MESSAGE \
  "The system could not be restarted. Please restart it yourself for the changes to take effect."

// Length of the progress slider in pixels, queried once and kept.
extern int32_t slider_range;

// Set when the progress page started the worker, and when the page has
// handled the worker's WM_INSTALL_DONE: until then Exit only asks the
// worker to stop, so the program never ends in the middle of its work.
extern int32_t worker_started;
extern int32_t install_done_handled;

void enter_progress_page(HWND page);
void install_progress(HWND page);
void install_done(HWND page);
void enter_finish_page(HWND page);

// Slider arm position for `done` of `total` members on a slider `range`
// pixels long: the last pixel when all are done, always within the slider.
LONG slider_position(int32_t done, int32_t total, int32_t range);

void reset_progress_pages();
