// The installer header: parsed once at start-up from the payload and kept in
// process-wide values for the rest of the run. Subsystems read the fields by
// number (CONFIG.SYS lines, desktop object records, bitmap size, packages).
#pragma once

#include <cstdint>

#include "state.h"

// Field numbers of the header, in header order.
enum HeaderField : int {
  FIELD_PRODUCT_NAME = 0,
  FIELD_PRODUCT_VERSION = 1,
  FIELD_WINDOW_TITLE = 2,
  FIELD_INSTALL_BASE_PATH = 3,
  FIELD_FOLDER_RECORDS = 4,
  FIELD_PROGRAM_RECORDS = 5,
  FIELD_SHADOW_RECORDS = 6,
  FIELD_OBJECT_RECORDS = 7,
  FIELD_SET_ENTRIES = 8,
  FIELD_PATH_ENTRIES = 9,
  FIELD_CONFIG_LINES = 10,
  FIELD_BITMAP_WIDTH = 11,
  FIELD_BITMAP_HEIGHT = 12,
  FIELD_PACKAGE_COUNT = 13,
  FIELD_FIRST_PACKAGE_NAME = 14,
};

// Number of text fields before the three numeric ones.
#define HEADER_TEXT_FIELDS 11

struct InstallHeader {
  // Fields 0 to 10, owned copies. Null before the header is loaded; after a
  // load every entry is a text (empty when the header ended before it).
  char* text[HEADER_TEXT_FIELDS];
  int32_t bitmap_width;   // field 11
  int32_t bitmap_height;  // field 12
  int32_t package_count;  // field 13, at most MAX_PACKAGES
};

extern InstallHeader install_header;

// PackageInfo, one entry per package, lives in two tables of MAX_PACKAGES
// entries: the name here, the selected flag in package_selected (state.h).
//
// Header fields 14 and on: package n's name. Names beyond the package count
// are kept; names beyond the table's MAX_PACKAGES entries can never belong to
// a package and are dropped. After a load every entry below package_count is
// a text.
extern char* package_names[MAX_PACKAGES];

// Results of read_installer_header.
enum : int {
  HEADER_LOADED = 1,
  HEADER_UNTERMINATED = 0,     // no '~' within HEADER_WINDOW bytes
  HEADER_MAGIC_MISSING = -1,
  HEADER_TOO_MANY_PACKAGES = -2,  // field 13 above MAX_PACKAGES
};

// Finds the magic in installer_file and parses the header into the values
// above (and window_title). Shows nothing and never ends the process; the
// tools use it directly.
int read_installer_header();

// The installer's start-up step: 1 when the header was parsed up to its '~',
// 0 when no '~' lies within HEADER_WINDOW. A missing magic ends the process
// with "Could not find Selfinstaller header in executable." and exit code 2;
// a package count above 20 ends it with exit code 2 as well.
int load_installer_header();

// Field n (0 to 10) as text; "" before a load or for other numbers.
const char* header_field(int n);

// Releases the parsed values (tests and tools that load several installers).
void release_installer_header();
