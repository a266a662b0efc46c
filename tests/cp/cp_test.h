// The fixture of the Control Program tests: a fresh machine for each test,
// its folder and drive folders at hand.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "os2.h"
#include "test_files.h"
#include "test_machine.h"

class CpTest : public ::testing::Test {
 protected:
  static bool host_exists(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
  }
  TestMachine machine_;
  const std::string base_ = machine_.root();
  const std::string c_ = machine_.drive('C');
  const std::string d_ = machine_.drive('D');
};
