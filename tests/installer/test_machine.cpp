/*
 * Gives each test a private temporary tree whose C and D subdirectories are handed to the OS/2
 * layer through OS2_DRIVE_C, OS2_DRIVE_D and OS2_BOOT_DRIVE. It also resets shared state, with
 * message boxes recorded. The write, read and exists methods map OS/2 paths into the tree, and
 * destruction deletes it.
 */
#include "test_machine.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "message_box.h"
#include "os2.h"
#include "state.h"

namespace fs = std::filesystem;

TestMachine::TestMachine(char boot_drive) {
  std::string pattern = (fs::temp_directory_path() / "kx-machine-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so root_ gets the real name of the created directory.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directories(root_ + "/C");
  fs::create_directories(root_ + "/D");
  setenv("OS2_DRIVE_C", (root_ + "/C").c_str(), 1);
  setenv("OS2_DRIVE_D", (root_ + "/D").c_str(), 1);
  const char boot[2] = {boot_drive, '\0'};
  setenv("OS2_BOOT_DRIVE", boot, 1);
  // The bare window model: no display, no response file; messages to
  // page_window 0 go nowhere.
  setenv("OS2_PM", "none", 1);
  // Free-space overrides left by an earlier test are cleared before os2_cp_reset.
  unsetenv("OS2_FREE_MB_C");
  unsetenv("OS2_FREE_MB_D");
  os2_cp_reset();
  reset_shared_state();
  shown_boxes.clear();
  set_message_box_display(record_shown_box);
}

TestMachine::~TestMachine() {
  if (install_log_file) {
    std::fclose(install_log_file);
    install_log_file = nullptr;
  }
  // Errors are collected here and ignored, so cleanup never throws from the destructor.
  std::error_code ignored;
  // Read-only attributes may be kept as host permissions: open them up first.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
  set_message_box_display(nullptr);
  reset_shared_state();
  os2_cp_reset();
}

std::string TestMachine::host(const std::string& os2_path) const {
  // C:\OS2\X maps to ROOT/C/OS2/X: the first character picks the drive directory, and the text
  // after "C:" has its backslashes turned into slashes. A path shorter than two characters makes
  // substr throw.
  std::string path = root_ + "/" + os2_path.substr(0, 1);
  std::string rest = os2_path.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return path + rest;
}

void TestMachine::write(const std::string& os2_path, const std::string& bytes) const {
  fs::path path = host(os2_path);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string TestMachine::read(const std::string& os2_path) const {
  // A missing file yields an empty string.
  std::ifstream in(host(os2_path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool TestMachine::exists(const std::string& os2_path) const { return fs::exists(host(os2_path)); }
