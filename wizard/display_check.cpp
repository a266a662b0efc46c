/*
 * Extracts the driver table, has the detector classify the display adapter against it, warns about
 * a missing or unsupported PCI adapter, and removes the table again.
 */
#include "display_check.h"

#include "display_detect.h"
#include "message_box.h"
#include "os2.h"
#include "single_file.h"

int driver_module_loaded() {
  HMODULE module = 0;
  // Yields 1 only when the module is already loaded; the handle itself is discarded.
  return DosQueryModuleHandle(DRIVER_MODULE_NAME, &module) == 0 ? 1 : 0;
}

void check_display_adapter() {
  extract_single_file(DRIVER_TABLE_NAME);
  const int32_t result = detect_display_adapter(2, "install", DRIVER_TABLE_NAME);
  if (result == DETECT_NO_PCI_DISPLAY)
    show_message_box("%s", NO_PCI_DISPLAY_MESSAGE);
  else if (result == DETECT_UNACCELERATED || result == DETECT_NOT_LISTED)
    show_message_box("%s", UNSUPPORTED_DISPLAY_MESSAGE);
  remove_single_file(DRIVER_TABLE_NAME);
}
