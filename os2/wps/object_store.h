// The persistent Workplace Shell object store on the boot drive: one record
// per object created, in the list file "X:\OS2\WPOBJECTS.LST" (X = boot
// drive), and the system's predefined objects.
#pragma once

#include <string>
#include <vector>

#include "os2def.h"

struct WpsObject {
  ULONG handle = 0;
  std::string object_class;  // "WPFolder", "WPProgram", ...
  std::string object_id;     // "<...>" or empty
  std::string path;          // OS/2 path: the folder's directory or the object's .desktop file
  std::string title;         // as given, carets included
  std::string setup;         // the settings in force, "KEY=value;..."
};

struct WpsStore {
  std::vector<WpsObject> objects;
  ULONG last_handle = 0;  // handles are never given out twice, even after a removal
};

// The list file's OS/2 path on the boot drive.
std::string wps_store_path();

// The desktop folder's OS/2 path ("X:\DESKTOP").
std::string wps_desktop_path();

// Loads the store; makes the predefined objects that are missing (record and
// directory or file). False when the boot drive cannot hold the store.
bool wps_load(WpsStore& store);

// Writes the store back, replacing the list file atomically.
bool wps_save(const WpsStore& store);

// The object with this id, or null (ids match exactly).
WpsObject* wps_find(WpsStore& store, const std::string& object_id);
const WpsObject* wps_find(const WpsStore& store, const std::string& object_id);

// True for the system's own objects (the desktop and its standard folders),
// which no program may destroy.
bool wps_is_predefined(const std::string& object_id);

// True for the classes whose objects are directories.
bool wps_is_folder_class(const std::string& object_class);

// A handle no object of the store has ever had.
ULONG wps_new_handle(WpsStore& store);
