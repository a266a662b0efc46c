// A private set of drives for each test: C: and D: in a fresh temporary
// folder, every other OS2_* setting cleared, the layer reset to read them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os2.h"

class CpSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kx-cp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    c_ = base_ + "/C";
    d_ = base_ + "/D";
    std::filesystem::create_directories(c_);
    std::filesystem::create_directories(d_);
    for (char x = 'A'; x <= 'Z'; ++x) {
      unsetenv((std::string("OS2_DRIVE_") + x).c_str());
      unsetenv((std::string("OS2_FREE_MB_") + x).c_str());
    }
    for (const char* n : {"OS2_BOOT_DRIVE", "OS2_PCI", "OS2_REBOOT", "OS2_LOADED_MODULES"}) unsetenv(n);
    setenv("OS2_DRIVE_C", c_.c_str(), 1);
    setenv("OS2_DRIVE_D", d_.c_str(), 1);
    setenv("HOME", (base_ + "/home").c_str(), 1);  // nothing may land in the real home
    os2_cp_reset();
  }
  void TearDown() override {
    std::error_code ec;
    // Read-only files and folders must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(base_, ec))
      chmod(e.path().c_str(), 0700);
    std::filesystem::remove_all(base_, ec);
    os2_cp_reset();
  }
  void write_file(const std::string& host, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << text;
  }
  std::string read_file(const std::string& host) {
    std::ifstream f(host, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool host_exists(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
  }
  std::string base_, c_, d_;
};
