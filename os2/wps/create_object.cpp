// WinCreateObject over the object store: folders become directories, the
// other objects .desktop files; an object id names one object only.
#include <unistd.h>

#include "host_files.h"
#include "object_files.h"
#include "object_store.h"
#include "os2.h"
#include "setup_string.h"

namespace {

std::string join_os2(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

// The folder a location names: the object id of a folder, or a directory.
bool resolve_location(const WpsStore& store, const std::string& location, std::string& os2_dir,
                      std::string& host_dir) {
  if (location.empty()) return false;
  if (location[0] == '<') {
    const WpsObject* folder = wps_find(store, location);
    if (folder == nullptr || !wps_is_folder_class(folder->object_class)) return false;
    os2_dir = folder->path;
  } else if (os2_full_path(location.c_str(), os2_dir) != 0) {
    return false;
  }
  return host_path_of(os2_dir, host_dir) && is_directory(host_dir);
}

bool held_by_other_object(const WpsStore& store, const std::string& host) {
  for (const WpsObject& o : store.objects) {
    std::string other;
    if (host_path_of(o.path, other) && other == host) return true;
  }
  return false;
}

// A free place in the folder for the object. A folder may take over a
// directory of its name that no object holds yet; a file never replaces a
// file it did not write.
bool choose_place(const WpsStore& store, const std::string& os2_dir, const std::string& title, bool folder,
                  std::string& os2_path, std::string& host) {
  const std::string base = file_name_for_title(title);
  for (int n = 1; n < 10000; ++n) {
    std::string name = base + (n > 1 ? " " + std::to_string(n) : std::string()) + (folder ? "" : ".desktop");
    os2_path = join_os2(os2_dir, name);
    if (!host_path_of(os2_path, host)) return false;
    if (!path_exists(host)) return true;
    if (folder && is_directory(host) && !held_by_other_object(store, host)) return true;
  }
  return false;
}

// Brings the object's directory or file up to date with its record.
bool materialise(const WpsStore& store, const WpsObject& object) {
  std::string host;
  if (!host_path_of(object.path, host)) return false;
  if (wps_is_folder_class(object.object_class)) return make_directories(host);
  return write_object_file(store, object, host);
}

HOBJECT update_object(WpsStore& store, WpsObject& object, const std::string& title, const SetupPairs& pairs) {
  const WpsObject before = object;
  SetupPairs merged = parse_setup_string(object.setup);
  merge_setup(merged, pairs);
  object.title = title;
  object.setup = format_setup_string(merged);
  if (!materialise(store, object) || !wps_save(store)) {
    object = before;
    materialise(store, object);
    return 0;
  }
  return object.handle;
}

void remove_object(WpsStore& store, const WpsObject& object) {
  // A replaced folder keeps its directory: its contents are not ours to drop.
  std::string host;
  if (!wps_is_folder_class(object.object_class) && host_path_of(object.path, host)) unlink(host.c_str());
  for (auto it = store.objects.begin(); it != store.objects.end(); ++it) {
    if (it->handle == object.handle) {
      store.objects.erase(it);
      break;
    }
  }
}

}  // namespace

HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags) {
  if (pszClassName == nullptr || pszLocation == nullptr || ulFlags > CO_UPDATEIFEXISTS) return 0;
  const std::string object_class = pszClassName;
  const std::string title = pszTitle != nullptr ? pszTitle : "";
  const bool folder = wps_is_folder_class(object_class);
  if (!folder && !wps_is_file_class(object_class)) return 0;

  WpsStore store;
  if (!wps_load(store)) return 0;
  const SetupPairs pairs = parse_setup_string(pszSetupString != nullptr ? pszSetupString : "");
  const std::string* id_value = setup_value(pairs, "OBJECTID");
  const std::string object_id = id_value != nullptr ? *id_value : std::string();

  if (WpsObject* existing = wps_find(store, object_id); existing != nullptr) {
    if (ulFlags == CO_FAILIFEXISTS) return 0;
    if (ulFlags == CO_UPDATEIFEXISTS) return update_object(store, *existing, title, pairs);
    remove_object(store, *existing);
  }

  std::string os2_dir, host_dir, os2_path, host;
  if (!resolve_location(store, pszLocation, os2_dir, host_dir)) return 0;
  if (!choose_place(store, os2_dir, title, folder, os2_path, host)) return 0;

  WpsObject object;
  object.handle = wps_new_handle(store);
  object.object_class = object_class;
  object.object_id = object_id;
  object.path = os2_path;
  object.title = title;
  object.setup = format_setup_string(pairs);
  if (!materialise(store, object)) return 0;
  store.objects.push_back(object);
  if (!wps_save(store)) {
    if (!folder) unlink(host.c_str());
    return 0;
  }
  return object.handle;
}
