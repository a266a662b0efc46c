// kxpack as a whole program: build, info and test on fixtures and on the
// demo installer, with the installer stub in front; what it builds is read
// back with the installer's own payload reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_view.h"
#include "install_header.h"
#include "package_select.h"
#include "reader_session.h"
#include "run_program.h"
#include "temp_folder.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Both paths come from build-time macros.
const std::string kKxpack = KXPACK_PATH;
const std::string kStub = INSTALLER_STUB_PATH;

// Only the program path is quoted, so every caller must quote its own arguments.
std::string kxpack(const std::string& args) { return shell_quoted(kKxpack) + " " + args; }

// A description with three packages: two folders and a solid one.
std::string write_fixture(const TempFolder& temp, const std::string& title = "Installing Test") {
  // The misc package has 2 files. The main package has 5 members: USERDIR, USERDIR/disk,
  // setup.cmd, OS2 and TEST.SYS.
  temp.write("misc/driver.tab", "; table\r\n0 1234:1111 BOCHS.VDX ; QEMU\r\n");
  temp.write("misc/license.txt", "Licence.\r\n");
  temp.write("main/USERDIR/disk/setup.cmd", "/* setup */\r\nexit 0\r\n");
  temp.write("main/OS2/TEST.SYS", std::string(5000, 'x'));
  // The returned value is the path of test.kxp. Packages keep description order: index 0 is "Misc.
  // Files" (not solid) and index 1 is "Main" (solid).
  return temp.write("test.kxp",
                    "product = Test Product\n"
                    "version = 1.0\n"
                    "title = " + title + "\n"
                    "base-path = C:\\\n"
                    "config-lines = DEVICE=%BOOTDRIVE%:\\OS2\\TEST.SYS\n"
                    "bitmap-width = 100\n"
                    "bitmap-height = 275\n"
                    "[package]\nname = Misc. Files\nfolder = misc\nsolid = no\n"
                    "[package]\nname = Main\nfolder = main\nsolid = yes\n");
}

}  // namespace

TEST(KxpackCli, BuildInfoTestAndTheInstallerReadsItBack) {
  TempFolder temp;
  std::string description = write_fixture(temp);
  std::string installer = temp / "setup";
  // The stub is named explicitly here. On success the output names the written installer.
  ProgramRun built = run_shell(kxpack("build " + shell_quoted(description) + " -o " + shell_quoted(installer) + " --stub " +
                                        shell_quoted(kStub)));
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_NE(built.output.find("wrote " + installer), std::string::npos) << built.output;

  // The installer's reader finds the header and every package as written.
  {
    FILE* file = std::fopen(installer.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ReaderSession session;
    // open_installer must come first because read_installer_header reads the opened file. The
    // header is released and the session closed before the FILE is closed.
    session.open_installer(file);
    ASSERT_EQ(read_installer_header(), HEADER_LOADED);
    EXPECT_STREQ(install_header.text[FIELD_WINDOW_TITLE], "Installing Test");
    EXPECT_STREQ(install_header.text[FIELD_CONFIG_LINES], "DEVICE=%BOOTDRIVE%:\\OS2\\TEST.SYS");
    // A field missing from the description reads back as an empty string, not a null.
    EXPECT_STREQ(install_header.text[FIELD_SET_ENTRIES], "");
    EXPECT_EQ(install_header.bitmap_height, 275);
    ASSERT_EQ(install_header.package_count, 2);
    EXPECT_STREQ(package_names[1], "Main");
    // Member counts include folders: 2 for misc, and 5 for main, as the fixture lists.
    const uint32_t files[] = {2, 5};
    std::vector<char> buffer(4096);
    for (int n = 0; n < 2; ++n) {
      // select_package points the archive view at package n, and archive_open then reads only that
      // archive.
      select_package(n);
      EXPECT_EQ(archive_view.package_file_count, files[n]) << "package " << n;
      const int handle = archive_open("");
      long total = 0;
      // Reading to the end in 4096-byte chunks must total exactly archive_size. This shows reads
      // stop at the archive's end and never run into the next marker or past the file end.
      for (long got; (got = archive_read(handle, buffer.data(), static_cast<long>(buffer.size()))) > 0;) total += got;
      archive_close(handle);
      EXPECT_EQ(total, static_cast<long>(archive_view.archive_size)) << "package " << n;
      EXPECT_GT(total, 0) << "package " << n;
    }
    release_installer_header();
    session.close();
    std::fclose(file);
  }

  ProgramRun info = run_shell(kxpack("info " + shell_quoted(installer)));
  ASSERT_EQ(info.exit_code, 0) << info.output;
  // A marker reads "KELPAX-ACE", the package index, the file count, '-', then the archive size.
  // "KELPAX-ACE02-" is therefore package 0 with 2 files.
  for (const char* text : {"field  2  window title       Installing Test\n", "field 13  package count      2\n",
                           "marker        \"KELPAX-ACE02-", "files         5\n", "solid         yes\n",
                           "solid         no\n"})
    EXPECT_NE(info.output.find(text), std::string::npos) << text << "\n" << info.output;

  ProgramRun test = run_shell(kxpack("test " + shell_quoted(installer)));
  EXPECT_EQ(test.exit_code, 0) << test.output;
  EXPECT_NE(test.output.find("all packages are intact"), std::string::npos) << test.output;

  // A flipped byte in the last archive's data is found.
  std::string bytes = read_file(installer);
  // The byte 20 from the end lies in the last package's archive data. Flipping it must fail the
  // check with exit code 1.
  bytes[bytes.size() - 20] ^= 0x5A;
  temp.write("damaged", bytes);
  ProgramRun damaged = run_shell(kxpack("test " + shell_quoted(temp / "damaged")));
  EXPECT_EQ(damaged.exit_code, 1) << damaged.output;
  EXPECT_NE(damaged.output.find("the installer is damaged"), std::string::npos) << damaged.output;

  // kxpack test applies the file layer's name rules too: a base path the
  // installer cannot enter, and one under which a member's path grows past
  // the layer's limit (the installer finds its markers by search, so the
  // header may change length).
  const std::string base_field = "Installing Test-C:\\-";
  const size_t at = bytes.find(base_field);
  ASSERT_NE(at, std::string::npos);
  const struct {
    const char* base;
    const char* expected;
  } cases[] = {
      {"C|\\", "header field 3 (install base path) must be a full path"},
      {"C:\\APPS\\..", "has a part \"..\""},
  };
  for (const auto& c : cases) {
    std::string patched = read_file(installer);
    // The replacement may change the header's length; the installer finds its markers by search,
    // so that is accepted.
    patched.replace(at, base_field.size(), "Installing Test-" + std::string(c.base) + "-");
    temp.write("patched", patched);
    ProgramRun checked = run_shell(kxpack("test " + shell_quoted(temp / "patched")));
    EXPECT_EQ(checked.exit_code, 1) << checked.output;
    EXPECT_NE(checked.output.find(c.expected), std::string::npos) << checked.output;
  }
  std::string long_base = read_file(installer);
  // "C:\" plus 250 letters gives a 253-character base. Adding "\OS2\TEST.SYS" makes 266
  // characters, past the layer's limit, and the error names that member.
  long_base.replace(at, base_field.size(), "Installing Test-C:\\" + std::string(250, 'A') + "-");
  temp.write("long-base", long_base);
  ProgramRun too_long = run_shell(kxpack("test " + shell_quoted(temp / "long-base")));
  EXPECT_EQ(too_long.exit_code, 1) << too_long.output;
  EXPECT_NE(too_long.output.find("the member name \"OS2\\TEST.SYS\" gives the path"), std::string::npos)
      << too_long.output;
}

// Without --stub, kxpack looks for installer-stub in its own folder. A copy in temp/bin has no
// stub beside it at first, and the error gives the path it tried.
TEST(KxpackCli, DefaultStubIsInstallerStubBesideKxpack) {
  TempFolder temp;
  std::string description = write_fixture(temp);
  fs::create_directories(temp / "bin");
  fs::copy_file(kKxpack, temp / "bin/kxpack");
  ProgramRun missing = run_shell(shell_quoted(temp / "bin/kxpack") + " build " + shell_quoted(description) + " -o " +
                                   shell_quoted(temp / "setup"));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.output.find("cannot read the stub " + (temp / "bin/installer-stub")), std::string::npos)
      << missing.output;

  // Once the stub sits beside the copy, the build succeeds, and --quiet leaves the output empty.
  fs::copy_file(kStub, temp / "bin/installer-stub");
  ProgramRun built = run_shell(shell_quoted(temp / "bin/kxpack") + " build " + shell_quoted(description) + " -o " +
                                 shell_quoted(temp / "setup") + " --quiet");
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_EQ(built.output, "");
  ProgramRun test = run_shell(shell_quoted(temp / "bin/kxpack") + " test " + shell_quoted(temp / "setup"));
  EXPECT_EQ(test.exit_code, 0) << test.output;
}

TEST(KxpackCli, RefusalsAndUsageErrors) {
  TempFolder temp;
  // The title contains '-', the header's field separator, so the build is refused and no output
  // file is written.
  std::string description = write_fixture(temp, "Installing Test-Product");
  ProgramRun refused = run_shell(kxpack("build " + shell_quoted(description) + " -o " + shell_quoted(temp / "setup") +
                                          " --stub " + shell_quoted(kStub)));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.output.find("header field 2 (window title, key \"title\") contains '-'"), std::string::npos)
      << refused.output;
  EXPECT_FALSE(fs::exists(temp / "setup"));

  // A plain marker text in the stub: the program itself names it.
  temp.write("plain-stub", "#!/bin/sh\necho KELPAX-HEADER\n");
  // This rewrites the fixture with the default title, which has no '-'.
  std::string good = write_fixture(temp);
  ProgramRun stub = run_shell(kxpack("build " + shell_quoted(good) + " -o " + shell_quoted(temp / "setup") + " --stub " +
                                       shell_quoted(temp / "plain-stub")));
  EXPECT_EQ(stub.exit_code, 1);
  EXPECT_NE(stub.output.find("plain-stub contains a marker text in plain form"), std::string::npos) << stub.output;

  // Exit code 0 is for help, 2 for usage errors and 1 for failures while running.
  struct Case {
    const char* args;
    int exit_code;
    const char* text;
  } cases[] = {
      {"--help", 0, "Usage: kxpack build DESCRIPTION"},
      {"", 2, "a command is needed"},
      {"pack x", 2, "unknown command pack"},
      {"build x.kxp", 2, "build needs -o OUTPUT"},
      {"build -o out", 2, "build needs a DESCRIPTION"},
      {"build x.kxp -o out --level 3", 2, "unknown option or missing value: --level"},
      {"info", 2, "info takes one INSTALLER"},
      {"info /nonexistent/setup", 1, "cannot open /nonexistent/setup: No such file or directory"},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_shell(kxpack(c.args));
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << c.args << "\n" << run.output;
  }
  // A file without a payload: the installer would end with code 2.
  ProgramRun plain = run_shell(kxpack("test " + shell_quoted(kStub)));
  // kxpack reports the missing payload with its own exit code 1.
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_NE(plain.output.find("no installer header"), std::string::npos) << plain.output;
}

// The test is skipped if the demo installer has not been built.
TEST(DemoInstaller, PassesKxpackTestAndShowsItsTwoPackages) {
  const std::string demo = DEMO_INSTALLER_PATH;
  if (!fs::exists(demo)) GTEST_SKIP() << "the demo installer " << demo << " is not built";
  ProgramRun test = run_shell(kxpack("test " + shell_quoted(demo)));
  EXPECT_EQ(test.exit_code, 0) << test.output;
  ProgramRun info = run_shell(kxpack("info " + shell_quoted(demo)));
  ASSERT_EQ(info.exit_code, 0) << info.output;
  // The markers show package 0 with 4 files and package 1 with 104 files. Field 8 is empty, and
  // the bitmap size is 100 by 275.
  for (const char* text : {"name          Misc. Files\n  marker        \"KELPAX-ACE04-",
                           "files         4\n", "name          QRX Main Package\n  marker        \"KELPAX-ACE1104-",
                           "files         104\n", "field 10  CONFIG.SYS lines   DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS\n",
                           "field  8  SET entries        \n", "field 11  bitmap width       100\n",
                           "field 12  bitmap height      275\n"})
    EXPECT_NE(info.output.find(text), std::string::npos) << text << "\n" << info.output;
}
