// The demo product's generated package trees: sizes and names of the
// packages, identical files for the solid archive, the driver table's format,
// and the setup command file run by Regina REXX.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_folder.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFiles = DEMO_FILES_PATH;

bool demo_missing() { return !fs::exists(kFiles / "generated.stamp"); }

}  // namespace

TEST(DemoFiles, MainPackageHas104MembersOf14Point8MiB) {
  if (demo_missing()) GTEST_SKIP() << "demo files not generated in " << kFiles;
  size_t members = 0, files = 0;
  uintmax_t bytes = 0;
  std::map<std::string, int> contents;
  for (const auto& entry : fs::recursive_directory_iterator(kFiles / "main")) {
    ++members;
    if (!entry.is_regular_file()) continue;
    ++files;
    bytes += entry.file_size();
    ++contents[read_file(entry.path().string())];
  }
  EXPECT_EQ(members, 104u);
  EXPECT_EQ(files, 95u);
  EXPECT_EQ(bytes, 15518924u);  // 14.8 MiB
  int repeated = 0;
  for (const auto& [content, count] : contents) repeated += count - 1;
  EXPECT_GE(repeated, 5) << "solid compression needs identical files";
  for (const char* name : {"USERDIR/disk/setup.cmd", "USERDIR/vxoption.exe", "USERDIR/VXCTRL.EXE",
                           "USERDIR/VXREPORT.EXE", "USERDIR/readme.txt", "OS2/QRXHELP.SYS",
                           "OS2/DRIVERS/PALORIN/GRAPHICS.VDX"})
    EXPECT_TRUE(fs::is_regular_file(kFiles / "main" / name)) << name;
}

TEST(DemoFiles, MiscPackageAndDriverTableFormat) {
  if (demo_missing()) GTEST_SKIP() << "demo files not generated in " << kFiles;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(kFiles / "misc")) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"driver.tab", "license.txt", "readme.txt", "whatsnew.txt"}));

  std::string table = read_file((kFiles / "misc/driver.tab").string());
  std::map<char, int> flags;
  std::set<std::string> ids;
  int comments = 0;
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    std::string line = table.substr(start, end - start);
    start = end + 2;
    ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos);
    if (line.empty()) continue;
    if (line[0] == ';') {
      ++comments;
      continue;
    }
    // Flag, one character, VVVV:DDDD, white space, driver file, white
    // space, then the comment; the driver file is never last on its line.
    unsigned vendor = 0, device = 0;
    char driver[64] = {}, after[2] = {};
    ASSERT_EQ(std::sscanf(line.c_str() + 2, "%4x:%4x %63s%1[ \t]", &vendor, &device, driver, after), 4) << line;
    EXPECT_EQ(line[1], ' ') << line;
    EXPECT_NE(line.find(';', 10), std::string::npos) << line;
    ++flags[line[0]];
    char id[16];
    std::snprintf(id, sizeof id, "%04X:%04X", vendor, device);
    ids.insert(id);
  }
  EXPECT_GT(flags['0'], 0);
  EXPECT_GT(flags['1'], 0);
  EXPECT_EQ(flags.size(), 2u);
  EXPECT_GT(comments, 10);
  for (const char* id : {"1234:1111", "15AD:0405", "80EE:BEEF", "1013:00B8", "8086:2772", "102B:0525"})
    EXPECT_TRUE(ids.count(id)) << id;
}

TEST(DemoFilesE2e, SetupCommandFileLeavesItsRecord) {
  if (demo_missing()) GTEST_SKIP() << "demo files not generated in " << kFiles;
  if (run_shell("command -v regina").exit_code != 0) GTEST_SKIP() << "Regina REXX is not installed";
  TempFolder temp;
  fs::copy_file(kFiles / "main/USERDIR/disk/setup.cmd", temp / "setup.cmd");
  std::string setup = read_file(temp / "setup.cmd");
  EXPECT_EQ(setup.rfind("/*", 0), 0u) << "a REXX command file starts with a comment";
  ProgramRun run = run_shell("cd " + shell_quoted(temp.path()) + " && regina " + shell_quoted(temp / "setup.cmd") + " qrx ");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::string record = read_file(temp / "SETUP.OUT");
  EXPECT_NE(record.find("mode: qrx"), std::string::npos) << record;
  EXPECT_NE(record.find("status: driver activated"), std::string::npos) << record;
}

// The licence page's MLE wraps at its own width and breaks at every line end,
// so each paragraph of the licence is one line: a line end inside a sentence
// would show as a ragged break.
TEST(DemoFiles, LicenceParagraphsAreSingleLines) {
  if (demo_missing()) GTEST_SKIP() << "demo files not generated in " << kFiles;
  const std::string text = read_file((kFiles / "misc/license.txt").string());
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(start, end - start));
  }
  ASSERT_GE(lines.size(), 3u);
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(lines[i].empty() || lines[i + 1].empty()) << "paragraph broken after: " << lines[i];
}
