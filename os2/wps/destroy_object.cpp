// WinQueryObject and WinDestroyObject over the object store.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host_files.h"
#include "object_store.h"
#include "os2.h"

namespace {

// Only ASCII letters are folded to upper case; bytes above 127, such as accented code page 850
// letters, must match exactly, and paths of different lengths never match.
bool same_os2_path(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// True when the directory holds nothing at all (a missing one counts as empty).
bool directory_is_empty(const std::string& host) {
  DIR* dir = opendir(host.c_str());
  // Only a missing directory counts as empty; any other opendir failure, such as a permission
  // error, reports it as not empty, so the destroy is refused.
  if (dir == nullptr) return errno == ENOENT;
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

}  // namespace

HOBJECT WinQueryObject(PCSZ pszObjectID) {
  if (pszObjectID == nullptr || pszObjectID[0] == '\0') return 0;
  WpsStore store;
  if (!wps_load(store)) return 0;
  const std::string wanted = pszObjectID;
  // A leading '<' marks an object id, which must match exactly; anything else is taken as an OS/2
  // path, made full and compared case-insensitively with each stored path.
  if (wanted[0] == '<') {
    const WpsObject* object = wps_find(store, wanted);
    return object != nullptr ? object->handle : 0;
  }
  std::string full;
  if (os2_full_path(pszObjectID, full) != 0) return 0;
  for (const WpsObject& object : store.objects)
    if (same_os2_path(object.path, full)) return object.handle;
  return 0;
}

BOOL WinDestroyObject(HOBJECT hObject) {
  if (hObject == 0) return FALSE;
  WpsStore store;
  if (!wps_load(store)) return FALSE;
  auto it = store.objects.begin();
  while (it != store.objects.end() && it->handle != hObject) ++it;
  // Unknown handles and the predefined system objects are both refused without touching the disk.
  if (it == store.objects.end() || wps_is_predefined(it->object_id)) return FALSE;

  std::string host;
  if (!host_path_of(it->path, host)) return FALSE;
  struct stat status {};
  // lstat does not follow a symbolic link, so the link itself is what gets tested and removed.
  const bool present = lstat(host.c_str(), &status) == 0;
  if (wps_is_folder_class(it->object_class)) {
    if (present && !S_ISDIR(status.st_mode)) return FALSE;  // not the folder it made
    // A folder is removed only when it is empty; a folder already gone from the disk still lets
    // its record be dropped.
    if (!directory_is_empty(host)) return FALSE;
    if (present && rmdir(host.c_str()) != 0) return FALSE;
  } else if (present && unlink(host.c_str()) != 0) {
    return FALSE;
  }
  // The record is erased only after the disk removal succeeded, and the result of the call is the
  // result of saving the list.
  store.objects.erase(it);
  return wps_save(store) ? TRUE : FALSE;
}
