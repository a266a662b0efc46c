#include "single_file.h"

#include <unistd.h>

#include <cstdio>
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

int make_private_folder() {
  if (!folder.empty()) return 0;
  const unsigned base = static_cast<unsigned>(getpid()) % 100000;
  for (unsigned attempt = 0; attempt < FOLDER_ATTEMPTS; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "%c:\\KXW%05u.TMP", boot_drive_letter[0], (base + attempt) % 100000);
    if (DosCreateDir(name, nullptr) == 0) {
      folder = name;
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
  if (DosDeleteDir(folder.c_str()) == 0) folder.clear();
}

const char* single_file_folder() { return folder.c_str(); }
