// Display adapter detection: the first active PCI display device, looked up
// in the product's driver table "driver.tab".
#pragma once

#include <cstdint>

#include "pci_bios.h"

// Results of detect_display_adapter.
enum : int32_t {
  DETECT_SUPPORTED = 0,        // listed with support flag '0'
  DETECT_UNACCELERATED = -1,   // listed with another flag
  DETECT_NOT_LISTED = -2,      // not listed, or the table cannot be read
  DETECT_NO_PCI_DISPLAY = -3,  // no active PCI display device (or no PCI services)
};

// Finds the display device and looks it up in table_name (opened as an
// OS/2 path, relative to the current directory). directory_name is not
// used. A level below 2 gives DETECT_NO_PCI_DISPLAY at once.
int32_t detect_display_adapter(int32_t level, const char* directory_name, const char* table_name);

// The first function of a display class whose I/O and memory decoding are
// both on, in scan order; 1 with *found filled, 0 when there is none.
int32_t find_display_device(PciFunctionRecord* found);

// Walks every bus up to the last one, device 0-31, function 0-7, and counts
// the distinct functions; with records, fills up to slots of them (each at
// most its preset size field in bytes) in scan order. 0 without PCI BIOS.
int32_t scan_pci_functions(PciFunctionRecord* records, int32_t slots);

// 1 when the record's vendor and device ID are listed in the table (the
// first matching entry counts; *supported = 1 when its flag is '0'), 0 when
// they are not or the table cannot be read.
int32_t lookup_driver_table(const PciFunctionRecord* record, const char* table_name, int32_t* supported);
