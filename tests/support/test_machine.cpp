/*
 * Builds a throw-away OS/2 machine in the process environment. The constructor saves and clears
 * every OS2_* setting and HOME, points HOME inside the temporary folder, and maps each drive
 * letter through an OS2_DRIVE_<letter> setting to a folder of its own; furnish adds the settings
 * make-sandbox.sh prints. os2_cp_reset is called after each of these changes and again in the
 * destructor, which clears whatever OS2_* settings the test left and restores the saved ones. host
 * turns an OS/2 path into a host path, matching existing entries whatever their letter case.
 */
#include "test_machine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>

#include <filesystem>
#include <sstream>

#include "os2cp.h"
#include "run_program.h"
#include "test_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
// The settings a machine owns: every OS2_* one and HOME.
bool owned(const std::string& name) { return name.rfind("OS2_", 0) == 0 || name == "HOME"; }

// Reads the environment afresh each time, so the destructor also finds settings a test added after
// construction.
std::vector<std::string> owned_names() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (owned(name)) names.push_back(name);
  }
  return names;
}
}  // namespace

TestMachine::TestMachine(char boot, const std::string& drives) {
  for (const std::string& name : owned_names()) {
    // getenv cannot return null here, since the name was just read from the environment.
    saved_.emplace_back(name, getenv(name.c_str()));
    unsetenv(name.c_str());
  }
  fs::create_directories(root() + "/home");
  fs::create_directories(root() + "/work");
  setenv("HOME", (root() + "/home").c_str(), 1);  // nothing may land in the real home
  setenv("OS2_BOOT_DRIVE", std::string(1, boot).c_str(), 1);
  for (char letter : drives) drive(letter);
  // The boot drive is mapped even when drives does not name it, so TestMachine('D', "C") maps both
  // C: and D:.
  drive(boot);
}

// Delegates to the default C:/D: machine; a failing furnish shows only as a test failure.
TestMachine::TestMachine(const Furnished& furnished) : TestMachine() { furnish(furnished.options); }

TestMachine::~TestMachine() {
  // Unsetting first removes settings the test added that the process never had.
  for (const std::string& name : owned_names()) unsetenv(name.c_str());
  for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  os2_cp_reset();
}

std::string TestMachine::drive(char letter) {
  const std::string folder = root() + "/" + letter;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  setenv((std::string("OS2_DRIVE_") + letter).c_str(), folder.c_str(), 1);
  os2_cp_reset();
  return folder;
}

bool TestMachine::furnish(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"/bin/bash", KX_MAKE_SANDBOX, root()};
  argv.insert(argv.end(), options.begin(), options.end());
  RunOptions errors_apart;
  errors_apart.errors_apart = true;
  const ProgramRun run = run_program(argv, errors_apart);
  if (run.exit_code != 0) {
    ADD_FAILURE() << "make-sandbox.sh failed (" << run.exit_code << "): " << run.errors;
    return false;
  }
  std::istringstream lines(run.output);
  // Takes only OS2_* lines of the form NAME=value and strips one pair of enclosing single quotes,
  // so OS2_BOOT_DRIVE='D' sets D.
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line.rfind("OS2_", 0) != 0) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    setenv(line.substr(0, eq).c_str(), value.c_str(), 1);
  }
  os2_cp_reset();
  return true;
}

std::string TestMachine::host(const std::string& os2_path) const {
  // The letter is upper-cased; an empty path means C:.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(os2_path.empty() ? 'C' : os2_path[0])));
  const char* mapped = getenv((std::string("OS2_DRIVE_") + letter).c_str());
  // An unmapped letter falls back to the folder drive() would make for it.
  fs::path path = mapped != nullptr ? std::string(mapped) : root() + "/" + letter;
  // Drops the "X:" prefix and walks the backslash-separated parts; "C:" alone gives the drive's
  // folder.
  std::stringstream parts(os2_path.size() > 2 ? os2_path.substr(2) : "");
  for (std::string part; std::getline(parts, part, '\\');) {
    if (part.empty()) continue;
    fs::path found = path / part;
    std::error_code ignored;
    // Only when no entry of the exact name exists (a dangling link counts as existing) is the
    // folder searched case-insensitively, so "C:\\config.sys" finds CONFIG.SYS; the last match
    // wins, and a missing name is kept as written.
    if (!fs::exists(fs::symlink_status(found, ignored)) && fs::is_directory(path, ignored))
      for (const auto& entry : fs::directory_iterator(path, ignored))
        if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) found = entry.path();
    path = found;
  }
  return path.string();
}

void TestMachine::write(const std::string& os2_path, const std::string& bytes) const {
  write_file(host(os2_path), bytes);
}

std::string TestMachine::read(const std::string& os2_path) const { return read_file(host(os2_path)); }

bool TestMachine::exists(const std::string& os2_path) const {
  std::error_code ignored;
  // symlink_status makes a dangling link count as existing.
  return fs::exists(fs::symlink_status(host(os2_path), ignored));
}

std::string TestMachine::work(const std::string& name) const { return root() + "/work/" + name; }
