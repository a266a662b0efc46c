// The installer as a whole: installers built with kxpack in front of the test
// stub (the installer's entry and worker behind a stand-in wizard page), run
// in sandbox machines with response files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ace_crc.h"
#include "ace_writer.h"
#include "e2e_support.h"
#include "test_files.h"
#include "test_machine.h"

namespace fs = std::filesystem;

namespace {
// 2001-09-09 01:46:40 UTC: an even second, so DOS time keeps it exactly.
constexpr long FIXTURE_TIME = 1000000000;
// The log path the installer writes on machines whose boot drive is C:.
const char LOG[] = "C:\\OS2\\INSTALL\\KXINST.LOG";

// A transcript line for a message box answered with OK.
std::string box(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\n')
      escaped += "\\n";
    else if (c == '"' || c == '\\')
      escaped += std::string("\\") + c;
    else
      escaped += c;
  }
  return "box \"" + escaped + "\" -> ok\n";
}

// A package is either a folder of files for the packer to pack or a ready-made archive. tree and
// ace each fill one of the two and leave the other empty.
struct Package {
  std::string name;
  std::string folder;   // below the sandbox's work folder, or
  std::string archive;  // a ready-made archive
  bool solid;
};

Package tree(const std::string& name, const std::string& folder, bool solid = false) {
  return {name, folder, "", solid};
}

Package ace(const std::string& name, const std::string& archive) { return {name, "", archive, false}; }

// Fixed product lines come first, then the base path, then one [package] section per package with
// either folder and solid or archive. For tree("Files", "pkg") the section reads name = Files,
// folder = pkg, solid = no.
std::string description(const std::vector<Package>& packages, const std::string& base = "C:\\") {
  std::string text =
      "product = Veltrona Brightline\nversion = 7.0\ntitle = Installing Veltrona Brightline\n"
      "base-path = " + base + "\nbitmap-width = 100\nbitmap-height = 275\n";
  for (const Package& p : packages) {
    text += "[package]\nname = " + p.name + "\n";
    text += p.archive.empty() ? "folder = " + p.folder + "\nsolid = " + (p.solid ? "yes" : "no") + "\n"
                              : "archive = " + p.archive + "\n";
  }
  return text;
}

// Writes a package tree below the sandbox's work folder; names use '/'.
void package_tree(const TestMachine& sandbox, const std::string& folder,
                  const std::vector<std::pair<std::string, std::string>>& files, long mtime = FIXTURE_TIME) {
  // Every file gets the given modification time, FIXTURE_TIME unless another is passed. That keeps
  // the time-stamp checks and newer-file questions predictable.
  for (const auto& [name, bytes] : files) write_file(sandbox.work(folder + "/" + name), bytes, mtime);
}

// The response lines that answer the first page, dialog 329. script() puts them in front of a
// test's own lines.
const std::vector<std::string> START_AND_FINISH = {"dialog 329", "click 259"};

std::vector<std::string> script(std::vector<std::string> lines) {
  std::vector<std::string> all = START_AND_FINISH;
  all.insert(all.end(), lines.begin(), lines.end());
  return all;
}

class InstallerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test process uses UTC, the same zone run_installer gives the installer.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// ---- start-up ----------------------------------------------------------------

struct StartupCase {
  const char* label;
  // Furnished options that shape the machine, such as its version, FixPak level or a missing
  // SYSLEVEL.
  std::vector<std::string> machine;
  std::map<std::string, std::string> env;
  // When set, a driver file is placed where an earlier install leaves one.
  bool earlier_install;
  int exit_code;
  const char* message;  // null: the first page opens
};

TEST_F(InstallerE2E, StartupChecksEndWithTheirCodesAndTexts) {
  const char* fixpak32 = "FixPak 32 or later for OS/2 Warp is required!";
  const char* fixpak5 = "FixPak 5 or later for OS/2 Warp 4 is required!";
  const char* space15 = "At least 15 megabytes of free disk space must be available on the boot drive!";
  const char* space2 = "At least 2 megabytes of free disk space must be available on the boot drive!";
  // The thresholds: 3.0 needs FixPak 32, and 4.0 needs FixPak 5. Free space on C: must be 15 MB,
  // or only 2 MB after an earlier install. Space failures end with code 4 and level failures with
  // code 1.
  const std::vector<StartupCase> cases = {
      {"2.1", {"--version", "2.1"}, {}, false, 1, "OS/2 2.x is not supported!"},
      {"3.0 FixPak 31", {"--version", "3.0", "--fixpak", "31"}, {}, false, 1, fixpak32},
      {"3.0 FixPak 32", {"--version", "3.0", "--fixpak", "32"}, {}, false, 0, nullptr},
      {"4.0 FixPak 4", {"--version", "4.0", "--fixpak", "4"}, {}, false, 1, fixpak5},
      {"4.0 FixPak 5", {"--version", "4.0", "--fixpak", "5"}, {}, false, 0, nullptr},
      {"4.5", {"--version", "4.5"}, {}, false, 0, nullptr},
      {"no SYSLEVEL", {"--no-syslevel"}, {}, false, 0, nullptr},
      {"15 MB", {}, {{"OS2_FREE_MB_C", "15"}}, false, 0, nullptr},
      {"14 MB", {}, {{"OS2_FREE_MB_C", "14"}}, false, 4, space15},
      {"14 MB, earlier install", {}, {{"OS2_FREE_MB_C", "14"}}, true, 0, nullptr},
      {"1 MB, earlier install", {}, {{"OS2_FREE_MB_C", "1"}}, true, 4, space2},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.label);
    TestMachine sandbox{Furnished{c.machine}};
    package_tree(sandbox, "pkg", {{"a.txt", "a"}});
    const std::string installer = build_installer(sandbox, description({tree("Files", "pkg")}));
    // The driver file marks an earlier install, which lowers the space needed from 15 MB to 2 MB.
    if (c.earlier_install) sandbox.write("C:\\OS2\\DRIVERS\\PALORIN\\GRAPHICS.VDX", "driver");
    PlayOptions options;
    options.env = c.env;
    // When a message is expected, the only answer is its box. Otherwise the first page opens and
    // is left with click 258, so the transcript holds only its dialog line.
    options.script = c.message ? std::vector<std::string>{"box ok"} : std::vector<std::string>{"dialog 329", "click 258"};
    const RunResult result = run_installer(sandbox, installer, options);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.errors;
    EXPECT_EQ(result.transcript, c.message ? box(c.message) : "dialog 329\n") << result.errors;
  }
}

TEST_F(InstallerE2E, LevelBelowWarpFromARecordOfItsOwn) {
  TestMachine sandbox{Furnished{{"--no-syslevel"}}};
  // With --no-syslevel the machine is furnished without a level file, so the test writes one of a
  // header and a single record. The installer reads that record as a level below Warp.
  std::string header(37, '\0'), record(128, '\0');
  header[33] = 37;
  record[3] = 0x2F;
  record.replace(7, 8, "XR02F000");
  sandbox.write("C:\\OS2\\INSTALL\\SYSLEVEL.OS2", header + record);
  package_tree(sandbox, "pkg", {{"a.txt", "a"}});
  PlayOptions options;
  options.script = {"box ok"};
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({tree("Files", "pkg")})), options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.transcript, box("OS/2 2.x is not supported!"));
}

TEST_F(InstallerE2E, PayloadFailuresEndTheStart) {
  TestMachine sandbox{Furnished{}};
  PlayOptions options;
  options.script = {"box ok"};

  // The bare test stub carries no payload header, so the run ends with exit code 2.
  RunResult result = run_installer(sandbox, KX_TEST_STUB, options);  // a stub with no payload
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.transcript, box("Could not find Selfinstaller header in executable."));

  const std::string unterminated = sandbox.work("unterminated");
  // The payload marker is followed by 33000 bytes with no end to its variables, so the run ends
  // with exit code 3.
  write_program(unterminated, read_file(KX_TEST_STUB) + std::string("KELPAX-") + "HEADER" + std::string(33000, 'x'));
  result = run_installer(sandbox, unterminated, options);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.transcript, box("Could not load all required variables!"));

  package_tree(sandbox, "pkg", {{"a.txt", "a"}});
  // argv[0] names a path that does not exist, so the installer cannot open itself as the archive
  // and ends with exit code 1.
  options.argument0 = sandbox.work("no-such-dir/installer");
  result = run_installer(sandbox, build_installer(sandbox, description({tree("Files", "pkg")})), options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.transcript, box("Could not open SFX archive for reading!"));
}

TEST_F(InstallerE2E, PageThatCannotBeCreatedEndsTheRunNormally) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg", {{"a.txt", "a"}});
  PlayOptions options;
  // Nothing is shown, so there is nothing to answer: the bare window model
  // (a response file must hold an action).
  options.env = {{"KX_TEST_NO_PAGE", "1"}, {"OS2_PM", "none"}, {"OS2_PM_SCRIPT", ""}};
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({tree("Files", "pkg")})), options);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "");
}

// ---- the worker's road -----------------------------------------------------------

TEST_F(InstallerE2E, CompletedRunOnBootDriveD) {
  // The boot drive is D:. The description's base path is C:\, yet every file, the log and the
  // CONFIG backup land on D:.
  TestMachine sandbox{Furnished{{"--boot", "D"}}};
  package_tree(sandbox, "pkg",
               {{"USERDIR/readme.txt", "read me\r\n"}, {"USERDIR/disk/setup.cmd", "rem\n"},
                {"OS2/QRXHELP.SYS", "helper"}, {"OS2/DRIVERS/PALORIN/GRAPHICS.VDX", "driver"}});
  const std::string installer = build_installer(sandbox, description({tree("Main", "pkg", true)}, "C:\\"));
  PlayOptions options;
  options.script = START_AND_FINISH;
  const RunResult result = run_installer(sandbox, installer, options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\n");
  EXPECT_EQ(sandbox.read("D:\\QRX\\readme.txt"), "read me\r\n");
  EXPECT_EQ(sandbox.read("D:\\OS2\\QRXHELP.SYS"), "helper");
  EXPECT_FALSE(sandbox.exists("C:\\OS2\\QRXHELP.SYS"));
  struct stat info;
  ASSERT_EQ(stat(sandbox.host("D:\\QRX\\readme.txt").c_str(), &info), 0);
  // The installed file keeps the modification time the package tree was written with.
  EXPECT_EQ(info.st_mtime, FIXTURE_TIME);
  // Package order within the archive: a folder's entries by name, a folder
  // before its contents.
  EXPECT_EQ(sandbox.read("D:\\OS2\\INSTALL\\KXINST.LOG"),
            "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n"
            "<NewDir>,D:\\OS2\r\n<NewDir>,D:\\OS2\\DRIVERS\r\n<NewDir>,D:\\OS2\\DRIVERS\\PALORIN\r\n"
            "<FileInst>,D:\\OS2\\DRIVERS\\PALORIN\\GRAPHICS.VDX\r\n<FileInst>,D:\\OS2\\QRXHELP.SYS\r\n"
            "<NewDir>,D:\\QRX\r\n<NewDir>,D:\\QRX\\disk\r\n<FileInst>,D:\\QRX\\disk\\setup.cmd\r\n"
            "<FileInst>,D:\\QRX\\readme.txt\r\n<End>\r\n");
  // The backup copy and the two driver configuration folders are made on the boot drive as well.
  EXPECT_EQ(sandbox.read("D:\\CONFIG.QRX"), sandbox.read("D:\\CONFIG.SYS"));
  EXPECT_TRUE(fs::is_directory(sandbox.host("D:\\OS2\\DRIVERS\\PALORIN\\CONFIG\\MODES")));
  EXPECT_TRUE(fs::is_directory(sandbox.host("D:\\OS2\\DRIVERS\\PALORIN\\CONFIG\\OPTIONS")));
  // progress=9 counts every member walked: four files and five folders, matching the nine lines
  // between <Start> and <End>.
  EXPECT_EQ(result.trace, "WM_INSTALL_DONE install_state=3 failure_kind=0 progress=9 backup=1 setup_out=0\n");
}
TEST_F(InstallerE2E, SetupCommandFileRunsAndIsAwaited) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg",
               {{"USERDIR/disk/setup.cmd",
                 "/* setup */\r\nparse arg mode .\r\ncall lineout 'SETUP.OUT', 'mode:' mode\r\n"
                 "call stream 'SETUP.OUT', 'C', 'CLOSE'\r\nexit 0\r\n"}});
  // The base path is two levels below the root, so two <NewDir> lines for it come before any
  // member.
  const std::string installer = build_installer(sandbox, description({tree("Main", "pkg")}, "C:\\APPS\\PROD"));
  PlayOptions options;
  options.script = START_AND_FINISH;
  options.env = {{"KX_TEST_ACTIVATE", "1"}};
  const RunResult result = run_installer(sandbox, installer, options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  // The command file writes its first argument to SETUP.OUT in its own folder. The content "mode:
  // qrx" shows it ran with qrx as that argument and had finished by the time the run ended.
  EXPECT_EQ(sandbox.read("C:\\QRX\\disk\\SETUP.OUT"), "mode: qrx\n");
  // The base path's folders are created and logged one level at a time.
  const std::string log = sandbox.read(LOG);
  EXPECT_EQ(log.rfind("[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n"
                      "<NewDir>,C:\\APPS\r\n<NewDir>,C:\\APPS\\PROD\r\n", 0),
            0u)
      << log;
  // progress=3 counts USERDIR, its disk folder and setup.cmd.
  EXPECT_EQ(result.trace, "WM_INSTALL_DONE install_state=3 failure_kind=0 progress=3 backup=1 setup_out=1\n");
}

// The command processor starts, cannot find the file and ends with an error
// code: like any script that fails, that shows no message and the run goes on.
TEST_F(InstallerE2E, MissingSetupCommandFileShowsNoMessageAndTheRunGoesOn) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg", {{"USERDIR/readme.txt", "r"}});
  PlayOptions options;
  options.script = START_AND_FINISH;
  options.env = {{"KX_TEST_ACTIVATE", "1"}};
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({tree("Main", "pkg")})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\n");
  // The command processor's SYS1041 text on standard error is the only sign of the missing file.
  EXPECT_NE(result.errors.find("SYS1041: The name "), std::string::npos) << result.errors;
  // progress=2 counts USERDIR and readme.txt, the two members of the package.
  EXPECT_EQ(result.trace, "WM_INSTALL_DONE install_state=3 failure_kind=0 progress=2 backup=1 setup_out=0\n");
}

TEST_F(InstallerE2E, NoPackageSelected) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg", {{"a.txt", "a"}});
  PlayOptions options;
  options.script = script({"box ok No packages selected"});
  // An empty package list selects nothing. The log still gets a section with only <Start> and
  // <End>.
  options.env = {{"KX_TEST_PACKAGES", ""}};
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({tree("Files", "pkg")})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\n" + box("No packages selected for installation!"));
  EXPECT_FALSE(sandbox.exists("C:\\a.txt"));
  EXPECT_EQ(result.trace, "WM_INSTALL_DONE install_state=3 failure_kind=0 progress=0 backup=1 setup_out=0\n");
  EXPECT_EQ(sandbox.read(LOG), "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<End>\r\n");
}

TEST_F(InstallerE2E, EarlierErrorGivesTheCorruptInstallerMessage) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg", {{"a.txt", "a"}});
  PlayOptions options;
  options.script = script({"box ok early error", "box ok Error unpacking"});
  // The early error is shown first and the files are still extracted. failure_kind=1 then brings
  // the corrupt-installer box at the end.
  options.env = {{"KX_TEST_EARLY_ERROR", "1"}};
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({tree("Files", "pkg")})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript,
            "dialog 329\n" + box("early error") + box("Error unpacking files, Installer may be corrupt!"));
  EXPECT_EQ(sandbox.read("C:\\a.txt"), "a");
  EXPECT_EQ(result.trace, "WM_INSTALL_DONE install_state=3 failure_kind=1 progress=1 backup=1 setup_out=0\n");
}

TEST_F(InstallerE2E, LogThatCannotBeOpenedEndsWithCodeOne) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg", {{"a.txt", "a"}});
  const std::string installer = build_installer(sandbox, description({tree("Files", "pkg")}));
  // A file takes the log folder's place, so opening the log fails after the first page.
  fs::remove_all(sandbox.host("C:\\OS2\\INSTALL"));
  sandbox.write("C:\\OS2\\INSTALL", "a file where the log folder belongs");
  PlayOptions options;
  options.script = script({"box ok"});
  const RunResult result = run_installer(sandbox, installer, options);
  EXPECT_EQ(result.exit_code, 1) << result.errors;
  EXPECT_EQ(result.transcript,
            "dialog 329\n" + box("Log file \"C:\\OS2\\INSTALL\\KXINST.LOG\" open failed! Installation aborted!"));
}

// ---- extraction through the installer ----------------------------------------------

TEST_F(InstallerE2E, RealSampleArchivesPackedWithKxpack) {
  const fs::path samples = fs::path(KX_SOURCE_DIR) / ".." / "shared" / "ace-samples";
  if (!fs::exists(samples / "method1.ace")) GTEST_SKIP() << "no sample archives at " << samples;
  TestMachine sandbox{Furnished{}};
  // Two ready archives under C:\SAMPLES. progress=10 is the five members of each.
  const std::string installer = build_installer(sandbox, 
      description({ace("Plain", (samples / "method1.ace").string()),
                   ace("Solid", (samples / "method1-solid.ace").string())},
                  "C:\\SAMPLES"));
  PlayOptions options;
  options.script = START_AND_FINISH;
  const RunResult result = run_installer(sandbox, installer, options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\n");
  for (const char* member : {"exe/test.exe", "jpg/test.jpg", "Tect.txt.txt"}) {
    std::string os2 = std::string("C:\\SAMPLES\\") + member;
    for (char& c : os2)
      if (c == '/') c = '\\';
    EXPECT_TRUE(sandbox.read(os2) == read_file((samples / "expected" / member).string())) << member;
  }
  // C:\SAMPLES is logged once. The second package logs <NewDir> again for exe and jpg, which exist
  // by then.
  EXPECT_EQ(sandbox.read(LOG),
            "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<NewDir>,C:\\SAMPLES\r\n"
            "<NewDir>,C:\\SAMPLES\\exe\r\n<FileInst>,C:\\SAMPLES\\exe\\test.exe\r\n"
            "<NewDir>,C:\\SAMPLES\\jpg\r\n<FileInst>,C:\\SAMPLES\\jpg\\test.jpg\r\n"
            "<FileInst>,C:\\SAMPLES\\Tect.txt.txt\r\n"
            "<NewDir>,C:\\SAMPLES\\exe\r\n<NewDir>,C:\\SAMPLES\\jpg\r\n"
            "<FileInst>,C:\\SAMPLES\\exe\\test.exe\r\n<FileInst>,C:\\SAMPLES\\jpg\\test.jpg\r\n"
            "<FileInst>,C:\\SAMPLES\\Tect.txt.txt\r\n<End>\r\n");
  EXPECT_EQ(result.trace, "WM_INSTALL_DONE install_state=3 failure_kind=0 progress=10 backup=1 setup_out=0\n");
}

// A newer file in the way, with each answer of the question.
TEST_F(InstallerE2E, NewerExistingFileAnswers) {
  // One day newer than the package's files, so extracting b.txt raises the question in dialog 269.
  const long newer = FIXTURE_TIME + 86400;
  const std::string question = "File \"C:\\QRX\\b.txt\" has a newer modification time. Overwrite?";
  struct Answer {
    const char* button;
    const char* transcript_tail;
    const char* b_contents;
    bool c_extracted;
  };
  const Answer answers[] = {
      {"265", "", "new b", true},                                           // Yes
      {"266", "", "old b", true},                                           // No
      {"267", "box \"User aborted installation!\" -> ok\n", "old b", false},  // Cancel
  };
  // a.txt comes before b.txt and is always written. c.txt, after it, is written unless the answer
  // is 267.
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.button);
    TestMachine sandbox{Furnished{}};
    package_tree(sandbox, "pkg",
                 {{"USERDIR/a.txt", "new a"}, {"USERDIR/b.txt", "new b"}, {"USERDIR/c.txt", "new c"}});
    write_file(sandbox.host("C:\\QRX\\b.txt"), "old b", newer);
    PlayOptions options;
    options.script = script({"dialog 269", std::string("click ") + answer.button});
    if (*answer.transcript_tail) options.script.push_back("box ok User aborted");
    const RunResult result =
        run_installer(sandbox, build_installer(sandbox, description({tree("Main", "pkg", true)})), options);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.transcript, std::string("dialog 329\ndialog 269\n") + answer.transcript_tail);
    EXPECT_EQ(sandbox.read("C:\\QRX\\b.txt"), answer.b_contents);
    EXPECT_EQ(sandbox.exists("C:\\QRX\\c.txt"), answer.c_extracted);
    EXPECT_EQ(sandbox.read("C:\\QRX\\a.txt"), "new a");
  }
}

TEST_F(InstallerE2E, AllCarriesIntoTheNextPackage) {
  const long newer = FIXTURE_TIME + 86400;
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "one", {{"USERDIR/a.txt", "new a"}, {"USERDIR/b.txt", "new b"}});
  package_tree(sandbox, "two", {{"USERDIR/c.txt", "new c"}});
  // All three existing files are newer. The single answer in the script covers a, b and c across
  // both packages, with no second question for the package named Two.
  write_file(sandbox.host("C:\\QRX\\a.txt"), "old a", newer);
  write_file(sandbox.host("C:\\QRX\\b.txt"), "old b", newer);
  write_file(sandbox.host("C:\\QRX\\c.txt"), "old c", newer);
  // Equal time stamps are not newer: no question for this one.
  write_file(sandbox.host("C:\\QRX\\same.txt"), "old same", FIXTURE_TIME);
  // A second call adds same.txt to the tree of the package named Two.
  package_tree(sandbox, "two", {{"USERDIR/same.txt", "new same"}});
  PlayOptions options;
  options.script = script({"dialog 269", "click 268"});
  const RunResult result =
      run_installer(sandbox, build_installer(sandbox, description({tree("One", "one"), tree("Two", "two", true)})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\ndialog 269\n");
  for (const char* name : {"a", "b", "c", "same"})
    EXPECT_EQ(sandbox.read(std::string("C:\\QRX\\") + name + ".txt"), std::string("new ") + name);
}

TEST_F(InstallerE2E, ExitBetweenTwoGivenMembers) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
  package_tree(sandbox, "more", {{"d.txt", "d"}});
  PlayOptions options;
  // The message and click 258 come between the second and third member. a and b are written, while
  // c and the second package are not.
  options.script = script({"message 0x1000 2", "click 258", "box ok User aborted"});
  const RunResult result =
      run_installer(sandbox, build_installer(sandbox, description({tree("Files", "pkg"), tree("More", "more")})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\n" + box("User aborted installation!"));
  EXPECT_TRUE(sandbox.exists("C:\\a.txt"));
  EXPECT_TRUE(sandbox.exists("C:\\b.txt"));  // under way when Exit came: completed
  EXPECT_FALSE(sandbox.exists("C:\\c.txt"));
  EXPECT_FALSE(sandbox.exists("C:\\d.txt"));
  // Driver folders and the backup are made after an abort too.
  EXPECT_TRUE(sandbox.exists("C:\\CONFIG.QRX"));
  EXPECT_TRUE(fs::is_directory(sandbox.host("C:\\OS2\\DRIVERS\\PALORIN\\CONFIG\\MODES")));
  // install_state=2 marks the aborted run where completed runs show 3. progress=2 counts a and b.
  EXPECT_EQ(result.trace, "WM_INSTALL_DONE install_state=2 failure_kind=0 progress=2 backup=1 setup_out=0\n");
}

TEST_F(InstallerE2E, RemovalAfterAbortKeepsEarlierSections) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "first", {{"keep1.txt", "k"}, {"keep2.txt", "k"}});
  PlayOptions complete;
  complete.script = START_AND_FINISH;
  // The first, completed run leaves a finished section that the later removal must not touch.
  ASSERT_EQ(run_installer(sandbox, build_installer(sandbox, description({tree("First", "first")})), complete).exit_code, 0);

  package_tree(sandbox, "second", {{"gone1.txt", "g"}, {"gone2.txt", "g"}, {"never.txt", "n"}});
  PlayOptions aborted;
  aborted.script = script({"message 0x1000 2", "click 258", "box ok User aborted"});
  // With KX_TEST_REMOVE set, the abort is followed by the removal. gone1 and gone2 are deleted
  // through their log lines, and never.txt was never reached.
  aborted.env = {{"KX_TEST_REMOVE", "1"}};
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({tree("Second", "second")})), aborted);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_TRUE(sandbox.exists("C:\\keep1.txt"));
  EXPECT_TRUE(sandbox.exists("C:\\keep2.txt"));
  EXPECT_FALSE(sandbox.exists("C:\\gone1.txt"));
  EXPECT_FALSE(sandbox.exists("C:\\gone2.txt"));
  EXPECT_FALSE(sandbox.exists("C:\\never.txt"));
  // The second section lists only the two files written before the abort, and it ends with
  // <Removed>.
  EXPECT_EQ(sandbox.read(LOG),
            "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n"
            "<FileInst>,C:\\keep1.txt\r\n<FileInst>,C:\\keep2.txt\r\n<End>\r\n"
            "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n"
            "<FileInst>,C:\\gone1.txt\r\n<FileInst>,C:\\gone2.txt\r\n<Removed>\r\n<End>\r\n");
}

// A base path that cannot be made the current directory stops the run
// before the first file: nothing lands in another folder, and the log names
// only folders that were made.
TEST_F(InstallerE2E, BasePathThatCannotBeEnteredStopsBeforeTheFirstFile) {
  struct Case {
    const char* label;
    std::string base;
    std::string reason;
  };
  // 303 characters, longer than the file system allows.
  const std::string too_long = "C:\\" + std::string(300, 'L');
  const Case cases[] = {
      {"file in the way", "C:\\PROD\\SUB", "\"C:\\PROD\" is a file, not a folder"},
      {"too long", too_long, "the path is longer than the file system allows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestMachine sandbox{Furnished{}};
    sandbox.write("C:\\PROD", "a file where the product's folder belongs");
    package_tree(sandbox, "pkg", {{"z.txt", "z"}, {"OS2/y.txt", "y"}});
    // kxpack refuses a base path the file layer cannot take, so the header
    // is given a short one and the long one is written into it afterwards
    // (the markers are searched, so everything behind may move).
    const std::string stand_in = "C:\\STANDIN";
    const std::string installer = build_installer(sandbox, description({tree("Main", "pkg")}, stand_in));
    std::string bytes = read_file(installer);
    // The short path is found, followed by '-', in the built program. It is then replaced by the
    // case's path, which may be longer.
    const size_t at = bytes.find(stand_in + "-");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, stand_in.size(), c.base);
    write_program(installer, bytes);
    PlayOptions options;
    options.script = script({"box ok cannot be used", "box ok User aborted"});
    const RunResult result = run_installer(sandbox, installer, options);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.transcript, "dialog 329\n" +
                                     box("The installation directory \"" + c.base + "\" cannot be used: " +
                                         c.reason + ". Installation aborted!") +
                                     box("User aborted installation!"));
    EXPECT_FALSE(sandbox.exists("C:\\z.txt"));
    EXPECT_FALSE(sandbox.exists("C:\\OS2\\y.txt"));
    // No folder was made, so the section holds no <NewDir> line.
    EXPECT_EQ(sandbox.read(LOG), "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<End>\r\n");
  }
}

// An archive that passes the check against its marker but whose walk still
// ends before its members (here: it calls itself a later volume, so nothing
// is extracted) is a failure on the abort path, never a completed package.
TEST_F(InstallerE2E, PackageWalkEndingShortOfItsCountIsAnError) {
  TestMachine sandbox{Furnished{}};
  AceWriter writer;
  writer.add_bytes("first.txt", "first member", 12, 0x2B290000);
  const std::string archive = sandbox.work("volume.ace");
  ASSERT_EQ(writer.write(archive), 0) << writer.error();
  std::string bytes = read_file(archive);
  // The main header starts 7 bytes before the **ACE** signature, and its byte 17 is the volume
  // number.
  const size_t header = bytes.find("**ACE**") - 7;
  bytes[header + 17] = 1;  // volume number
  const size_t size = static_cast<uint8_t>(bytes[header + 2]) | static_cast<uint8_t>(bytes[header + 3]) << 8;
  // The header CRC is recomputed over its size bytes from offset 4, and its low 16 bits are stored
  // little-endian. The changed header therefore still verifies, and only the walk notices the
  // volume number.
  const uint32_t crc = crc32_accumulate(ACE_CRC_INIT, bytes.data() + header + 4, size);
  bytes[header] = static_cast<char>(crc & 0xFF);
  bytes[header + 1] = static_cast<char>(crc >> 8 & 0xFF);
  write_file(archive, bytes);
  PlayOptions options;
  options.script = script({"box ok Invalid archive file", "box ok User aborted"});
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({ace("Files", archive)})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript,
            "dialog 329\n" + box("\nInvalid archive file: installer\n") + box("User aborted installation!"));
  EXPECT_FALSE(sandbox.exists("C:\\first.txt"));
}

TEST_F(InstallerE2E, CorruptedPayloadByte) {
  TestMachine sandbox{Furnished{}};
  AceWriter writer({.store = true});
  writer.add_bytes("first.txt", "first member", 12, 0x2B290000);
  writer.add_bytes("second.txt", "second member", 13, 0x2B290000);
  const std::string archive = sandbox.work("stored.ace");
  ASSERT_EQ(writer.write(archive), 0) << writer.error();
  const std::string installer = build_installer(sandbox, description({ace("Files", archive)}));
  std::string bytes = read_file(installer);
  // With store, the member's text appears as is, and its last occurrence lies in the payload
  // inside the built program.
  const size_t at = bytes.rfind("first member");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'F';
  write_program(installer, bytes);
  PlayOptions options;
  options.script = script({"box ok CRC check error", "box ok User aborted"});
  const RunResult result = run_installer(sandbox, installer, options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\n" + box("CRC check error!") + box("User aborted installation!"));
  EXPECT_EQ(sandbox.read("C:\\first.txt"), "First member");
  EXPECT_FALSE(sandbox.exists("C:\\second.txt"));
}

TEST_F(InstallerE2E, WriteFailureFromAFileSizeLimit) {
  TestMachine sandbox{Furnished{}};
  std::string big(400000, '\0');
  // 400000 bytes of varying data against a 100000-byte file size limit, so writing big.bin fails
  // partway through.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  package_tree(sandbox, "pkg", {{"big.bin", big}, {"small.txt", "s"}});
  PlayOptions options;
  options.script = script({"box ok Write error", "box ok User aborted"});
  options.file_size_limit = 100000;
  const RunResult result = run_installer(sandbox, build_installer(sandbox, description({tree("Files", "pkg")})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.transcript, "dialog 329\n" + box("\nWrite error\n") + box("User aborted installation!"));
  // The partly written big.bin is removed, and small.txt is not reached.
  EXPECT_FALSE(sandbox.exists("C:\\big.bin"));
  EXPECT_FALSE(sandbox.exists("C:\\small.txt"));
}

TEST_F(InstallerE2E, ParentFolderBlockedByAFile) {
  TestMachine sandbox{Furnished{}};
  package_tree(sandbox, "pkg", {{"USERDIR/a.txt", "a"}, {"z.txt", "z"}});
  sandbox.write("C:\\BLOCKED", "a file where a folder of the destination belongs");
  PlayOptions options;
  options.script = script({"box ok Error while creating", "box ok User aborted"});
  // The user path is moved below C:\BLOCKED, which is a file, so C:\BLOCKED\DEEP cannot be
  // created. The box names that full folder.
  options.env = {{"KX_TEST_USERPATH", "C:\\BLOCKED\\DEEP\\QRX"}};
  const RunResult result =
      run_installer(sandbox, build_installer(sandbox, description({tree("Main", "pkg", true)})), options);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  // One box for the folder, no false CRC error for the member not written.
  EXPECT_EQ(result.transcript, "dialog 329\n" + box("Error while creating directory \"C:\\BLOCKED\\DEEP\".") +
                                   box("User aborted installation!"));
  EXPECT_FALSE(sandbox.exists("C:\\z.txt"));
}
}  // namespace
