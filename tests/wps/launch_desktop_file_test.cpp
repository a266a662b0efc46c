// End to end: a program object's .desktop file, started the way a desktop
// starts it, runs the program through os2-launch with the drive mapping of
// its creation, and an OS/2 program is refused with a clear message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop_exec_parser.h"
#include "os2.h"
#include "run_program.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// Runs the Exec line of a .desktop file with no OS2_* settings in the
// environment, as a desktop session would; without DISPLAY, so a refusal
// goes to standard error only and never waits for a click.
ProgramRun run_desktop_file(const std::string& file) {
  auto keys = read_desktop_entry(read_file(file));
  RunOptions options;
  options.without_os2 = true;
  return run_program(split_exec(unescape_desktop_value(keys["Exec"])), options);
}

class LaunchDesktopFile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("OS2_LAUNCHER", OS2_LAUNCH_PROGRAM, 1);
    qrx_ = machine_.root() + "/C/QRX";
    mkdir(qrx_.c_str(), 0755);
  }
  TestMachine machine_;
  std::string qrx_;
};

TEST_F(LaunchDesktopFile, LinuxScriptRunsWithItsParametersInItsDirectory) {
  write_file(qrx_ + "/report.sh", "#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\" > out.txt\n");
  chmod((qrx_ + "/report.sh").c_str(), 0755);
  ASSERT_NE(WinCreateObject("WPProgram", "Report",
                            "EXENAME=C:\\QRX\\REPORT.SH;STARTUPDIR=C:\\QRX;PARAMETERS=\"a $b\" 100% `c`;",
                            "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
            0u);
  ProgramRun run = run_desktop_file(machine_.root() + "/C/DESKTOP/Report.desktop");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(read_file(qrx_ + "/out.txt"), qrx_ + "|a $b|100%|`c`|");
}

TEST_F(LaunchDesktopFile, Os2ProgramIsRefusedClearly) {
  ASSERT_NE(WinCreateObject("WPProgram", "Hardware^Report",
                            "EXENAME=cmd.exe;STARTUPDIR=C:\\QRX;PARAMETERS=/c (VXREPORT.EXE > vxreport.out & start /f "
                            "e.exe vxreport.out);",
                            "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
            0u);
  ProgramRun run = run_desktop_file(machine_.root() + "/C/DESKTOP/Hardware Report.desktop");
  EXPECT_EQ(run.exit_code, 126);
  EXPECT_NE(run.output.find("cannot run \"cmd.exe\": it is an OS/2 program"), std::string::npos) << run.output;
}

}  // namespace
