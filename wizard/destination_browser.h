// The destination page's browser: the drive list, the list of the browsed
// directory's subdirectories and the entry field with the destination.
#pragma once

#include <cstdint>

#include "os2.h"
#include "state.h"

// At most one drive list item per drive C: to Z:.
#define MAX_DRIVE_ITEMS 24
// Drives with less free space are not offered.
#define MIN_DESTINATION_FREE_MB 15

#define DRIVE_ITEM_FORMAT "Drive %c: %lu megabytes free."
#define CONTAINER_ERROR_MESSAGE "Error creating Directory container!"
#define POPULATE_ERROR_MESSAGE "Error populating directory"
#define PREVIOUS_INSTALL_MARKER "vxoption.exe"

// The directory whose subdirectories the list shows; kept between visits.
extern char browse_path[PATH_BUFFER_SIZE];
// Drive number (3 = C:) of each drive list item, in item order.
extern ULONG drive_numbers[MAX_DRIVE_ITEMS];
extern int32_t drive_count;
// The destination offered in the entry field.
extern char default_destination[PATH_BUFFER_SIZE];

// Puts DEFAULT_DESTINATION on the boot drive into path.
void set_default_destination(char (&path)[PATH_BUFFER_SIZE]);

// Own data of a directory list record, right after its RECORDCORE.
struct DirectoryRecord {
  RECORDCORE core;
  HPOINTER icon;
  PSZ name;
};

// Page entry: drive list (selecting an item lists its directory), columns,
// list, and the default destination in the entry field.
void enter_destination_page(HWND page);

void setup_directory_list(HWND container);
void fill_directory_list(HWND container);
const char* find_previous_install_dir();

// WM_CONTROL on the destination page: drive change and directory opening.
void destination_control(HWND page, USHORT id, USHORT code, MPARAM data);

// The browsed directory after opening `name` in it (".." goes up); false
// when the result would not fit the path buffer.
bool open_directory(char* path, const char* name);

// Resets the browser's variables (tests run several installations).
void reset_destination_browser();
