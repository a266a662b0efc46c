// acetool create as a program: its archives pass acetool test, and its
// usage errors are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pack_test_util.h"
#include "run_program.h"
#include "temp_folder.h"

namespace {

// Runs acetool through the shell with the arguments after one space and returns only its exit
// code; the output is not checked.
int run(const std::string& args) { return run_shell(std::string(ACETOOL_PATH) + " " + args).exit_code; }

TEST(AcetoolCreate, ArchivesPassAcetoolTest) {
  TempFolder dir;
  const std::string src = dir.path() + "/src";
  std::filesystem::create_directories(src + "/docs");
  // Two identical 40,000-byte files plus an empty one, so archives hold cross-file repeats and an
  // empty member.
  const Bytes text = text_like(40000, 7);
  std::ofstream(src + "/docs/a.txt", std::ios::binary).write(reinterpret_cast<const char*>(text.data()), 40000);
  std::ofstream(src + "/docs/b.txt", std::ios::binary).write(reinterpret_cast<const char*>(text.data()), 40000);
  std::ofstream(src + "/empty", std::ios::binary);
  // The empty string tests the defaults; every flag set writes to the same out.ace path, which
  // acetool test must then accept.
  for (const char* flags : {"", "--solid", "--solid --level 5", "--level 1", "--store", "--store --solid"}) {
    SCOPED_TRACE(flags);
    const std::string archive = dir.path() + "/out.ace";
    ASSERT_EQ(run(std::string("create ") + flags + " " + archive + " " + src), 0);
    EXPECT_EQ(run("test " + archive), 0);
  }
}

TEST(AcetoolCreate, UsageErrors) {
  TempFolder dir;
  // Expected codes: 0 for help, 2 for usage errors (no arguments, level 9, an unknown option), 1
  // when the source folder is missing.
  EXPECT_EQ(run("create --help"), 0);
  EXPECT_EQ(run("create"), 2);
  EXPECT_EQ(run("create --level 9 " + dir.path() + "/x.ace " + dir.path()), 2);
  EXPECT_EQ(run("create --fast " + dir.path() + "/x.ace " + dir.path()), 2);
  EXPECT_EQ(run("create " + dir.path() + "/x.ace " + dir.path() + "/missing"), 1);
}

}  // namespace
