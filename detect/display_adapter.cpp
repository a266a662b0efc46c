/*
 * Combines the PCI scan and the driver-table lookup into one result code; a level below 2, or no
 * active display device, returns before the table is read.
 */
#include "display_detect.h"

int32_t detect_display_adapter(int32_t level, const char* directory_name, const char* table_name) {
  (void)directory_name;  // the table is opened under its own name
  if (level < 2) return DETECT_NO_PCI_DISPLAY;
  PciFunctionRecord record{};
  if (!find_display_device(&record)) return DETECT_NO_PCI_DISPLAY;
  int32_t supported = 0;
  if (!lookup_driver_table(&record, table_name, &supported)) return DETECT_NOT_LISTED;
  return supported ? DETECT_SUPPORTED : DETECT_UNACCELERATED;
}
