#include "single_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "extraction_driver.h"
#include "os2.h"
#include "package_select.h"
#include "startup_checks.h"
#include "state.h"

namespace {
// Several attempts find a free name when a folder of the same name exists
// (left by another installer running at the same time, for instance).
constexpr unsigned FOLDER_ATTEMPTS = 100;

// The viewer thread removes its file while the dialog thread may start the
// next extraction only after the viewer is closed; the lock keeps the folder
// name whole all the same.
std::mutex folder_lock;
std::string folder;
// A lock on the folder, held while it exists: the lock of a run that was
// killed is gone with its process, which tells its folder from one in use.
int folder_guard = -1;

// "KXW" five digits ".TMP", in any letter case.
bool is_private_folder_name(const char* name) {
  if (std::strlen(name) != 12 || strncasecmp(name, "KXW", 3) != 0 || strcasecmp(name + 8, ".TMP") != 0) return false;
  for (int i = 3; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes the private folders of runs that ended without removing theirs
// (killed, or the power gone), with the files in them. A folder whose lock
// is held belongs to a run still going and stays; so does one holding
// anything but plain files.
void remove_abandoned_folders() {
  std::string root;
  char root_name[] = "C:\\";
  root_name[0] = boot_drive_letter[0];
  if (os2_host_path(root_name, root) != 0) return;
  DIR* drive = opendir(root.c_str());
  if (!drive) return;
  while (const dirent* entry = readdir(drive)) {
    if (!is_private_folder_name(entry->d_name)) continue;
    const int dir = openat(dirfd(drive), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) continue;
    if (flock(dir, LOCK_EX | LOCK_NB) == 0) {
      if (DIR* files = fdopendir(dup(dir))) {
        while (const dirent* file = readdir(files))
          if (file->d_type == DT_REG || file->d_type == DT_LNK) unlinkat(dirfd(files), file->d_name, 0);
        closedir(files);
      }
      unlinkat(dirfd(drive), entry->d_name, AT_REMOVEDIR);
    }
    close(dir);
  }
  closedir(drive);
}

void guard_folder(const char* name) {
  std::string host;
  if (os2_host_path(name, host) != 0) return;
  folder_guard = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_guard >= 0) flock(folder_guard, LOCK_EX | LOCK_NB);
}

void release_folder_guard() {
  if (folder_guard >= 0) close(folder_guard);
  folder_guard = -1;
}

int make_private_folder() {
  if (!folder.empty()) return 0;
  remove_abandoned_folders();
  const unsigned base = static_cast<unsigned>(getpid()) % 100000;
  for (unsigned attempt = 0; attempt < FOLDER_ATTEMPTS; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "%c:\\KXW%05u.TMP", boot_drive_letter[0], (base + attempt) % 100000);
    if (DosCreateDir(name, nullptr) == 0) {
      folder = name;
      guard_folder(name);
      return 0;
    }
  }
  return 1;
}
}  // namespace

int extract_single_file(const char* name) {
  std::lock_guard<std::mutex> guard(folder_lock);
  single_extract_busy = 1;
  enter_boot_root();
  if (make_private_folder() != 0) {
    single_extract_busy = 0;
    return 1;
  }
  DosSetCurrentDir(folder.c_str());
  DosDelete(name);
  select_package(0);
  reset_extractor();
  extract_package(name, EXTRACT_MODE_EXTRACT);
  single_extract_busy = 0;
  return 0;
}

void remove_single_file(const char* name) {
  std::lock_guard<std::mutex> guard(folder_lock);
  if (folder.empty()) return;
  const std::string file = folder + "\\" + name;
  DosDelete(file.c_str());
  enter_boot_root();
  if (DosDeleteDir(folder.c_str()) == 0) {
    folder.clear();
    release_folder_guard();
  }
}

const char* single_file_folder() { return folder.c_str(); }
