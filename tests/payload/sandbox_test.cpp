// scripts/make-sandbox.sh: the machine folders, SYSLEVEL.OS2 as the installer
// reads it, CONFIG.SYS and the printed settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_program.h"
#include "temp_folder.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The script's path comes from the build through the macro MAKE_SANDBOX_PATH.
const std::string kScript = MAKE_SANDBOX_PATH;

// The installer's reading of the level file: the data record's offset at file
// offset 33, the version byte at record offset 3, the FixPak number read in
// decimal from the fifth character of the CSD level at record offset 7.
uint32_t os_level(const std::string& bytes) {
  // A file too short to hold the offset gives 0x45, the same level as the script's default, which
  // the first case below expects.
  if (bytes.size() < 37) return 0x45;
  // Bytes 33 to 36 form a little-endian 32-bit offset. The top byte is widened to uint32_t before
  // its shift so that the shift is not done in int.
  uint32_t record = static_cast<uint8_t>(bytes[33]) | static_cast<uint8_t>(bytes[34]) << 8 |
                    static_cast<uint8_t>(bytes[35]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[36])) << 24;
  std::string data = bytes.substr(record, 128);
  // Padding with zeros lets a record cut short by the end of the file read as empty.
  data.resize(128, '\0');
  // c_str() cuts the CSD text at its first NUL, so a short level string yields no FixPak.
  std::string csd = data.substr(7, 8).c_str();
  // With five characters or fewer, the FixPak is 0. For example, version 0x30 with FixPak 31 gives
  // 0x30 | 31 << 16 = 0x1F0030.
  uint32_t fixpak = csd.size() > 4 ? static_cast<uint32_t>(std::atoi(csd.c_str() + 4)) : 0;
  return static_cast<uint8_t>(data[3]) | fixpak << 16;
}

}  // namespace

TEST(Sandbox, LevelFileForEachVersionAndFixPak) {
  struct Case {
    const char* args;
    uint32_t level;
  } cases[] = {{"", 0x45}, {"--version 3.0 --fixpak 31", 0x30 | 31 << 16}, {"--version 3.0 --fixpak 32", 0x30 | 32 << 16},
               {"--version 4.0 --fixpak 5", 0x40 | 5 << 16}, {"--version 2.1", 0x21}, {"--version 4.5 --fixpak 123", 0x45 | 123 << 16}};
  for (const Case& c : cases) {
    TempFolder temp;
    ProgramRun run = run_shell(shell_quoted(kScript) + " " + shell_quoted(temp / "m") + " " + c.args);
    ASSERT_EQ(run.exit_code, 0) << c.args << "\n" << run.output;
    std::string level = read_file(temp / "m/C/OS2/INSTALL/SYSLEVEL.OS2");
    // The file is a 37-byte header followed by one 128-byte record.
    EXPECT_EQ(level.size(), 37u + 128u);
    EXPECT_EQ(level.substr(2, 8), "SYSLEVEL");
    EXPECT_EQ(os_level(level), c.level) << c.args;
  }
}

TEST(Sandbox, DrivesConfigSysAndPrintedSettings) {
  TempFolder temp;
  ProgramRun run = run_shell(shell_quoted(kScript) + " " + shell_quoted(temp / "m"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::string root = fs::canonical(temp / "m").string();
  // Each drive's folder is printed with its canonical path, followed by the boot drive letter.
  EXPECT_EQ(run.output, "OS2_DRIVE_C=" + root + "/C\nOS2_DRIVE_D=" + root + "/D\nOS2_BOOT_DRIVE=C\n");
  EXPECT_TRUE(fs::is_directory(temp / "m/D"));
  std::string config = read_file(temp / "m/C/CONFIG.SYS");
  ASSERT_FALSE(config.empty());
  EXPECT_EQ(config.substr(config.size() - 2), "\r\n");
  // The first LF comes directly after a CR.
  EXPECT_EQ(config.find("\n"), config.find("\r\n") + 1);  // CR LF, not bare LF
  EXPECT_NE(config.find("LIBPATH=.;C:\\OS2\\DLL;"), std::string::npos);
  EXPECT_EQ(config.find("QRXHELP"), std::string::npos);

  // Boot drive D: the system files go there.
  ProgramRun d = run_shell(shell_quoted(kScript) + " " + shell_quoted(temp / "n") + " --boot d --no-syslevel");
  // A lowercase "d" is taken as drive D, and --no-syslevel leaves out the level file.
  ASSERT_EQ(d.exit_code, 0) << d.output;
  EXPECT_NE(d.output.find("OS2_BOOT_DRIVE=D\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(temp / "n/D/CONFIG.SYS"));
  EXPECT_FALSE(fs::exists(temp / "n/D/OS2/INSTALL/SYSLEVEL.OS2"));
  EXPECT_NE(read_file(temp / "n/D/CONFIG.SYS").find("PROTSHELL=D:\\OS2\\PMSHELL.EXE\r\n"), std::string::npos);
}

TEST(Sandbox, BadArgumentsAreRefused) {
  TempFolder temp;
  // A missing DIR, version "4", FixPak "x", boot drive E and an unknown option each give exit code
  // 2. The empty case passes no DIR at all.
  for (const char* args : {"", "--version 4", "--fixpak x", "--boot E", "--colour red"}) {
    ProgramRun run = run_shell(shell_quoted(kScript) + " " + args + (std::string(args).empty() ? "" : " " + shell_quoted(temp / "m")));
    EXPECT_EQ(run.exit_code, 2) << args << "\n" << run.output;
  }
  // --help exits with 0 and prints the usage line.
  ProgramRun help = run_shell(shell_quoted(kScript) + " --help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Usage: make-sandbox.sh DIR"), std::string::npos);
}
