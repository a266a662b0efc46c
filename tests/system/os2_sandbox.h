// A throw-away set of OS/2 drives for one test: drive C: (the boot drive)
// and any other drive the test asks for are folders below a fresh temporary
// directory, so no test touches $HOME or another test's files.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "os2cp.h"

class Os2Sandbox {
 public:
  explicit Os2Sandbox(char boot = 'C') {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/kx-os2-XXXXXX";
    root_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    for (char l = 'A'; l <= 'Z'; ++l) unsetenv((std::string("OS2_DRIVE_") + l).c_str());
    setenv("OS2_BOOT_DRIVE", std::string(1, boot).c_str(), 1);
    drive(boot);
    os2_cp_reset();
  }
  ~Os2Sandbox() {
    if (!root_.empty()) nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    os2_cp_reset();
  }
  Os2Sandbox(const Os2Sandbox&) = delete;
  Os2Sandbox& operator=(const Os2Sandbox&) = delete;

  // Maps drive letter to a folder of its own and returns that folder.
  std::string drive(char letter) {
    std::string dir = root_ + "/" + letter;
    mkdir(dir.c_str(), 0755);
    setenv((std::string("OS2_DRIVE_") + letter).c_str(), dir.c_str(), 1);
    os2_cp_reset();
    return dir;
  }
  const std::string& root() const { return root_; }

  static void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
  }
  std::string root_;
};
