// End to end: a program object's .desktop file, started the way a desktop
// starts it, runs the program through os2-launch with the drive mapping of
// its creation, and an OS/2 program is refused with a clear message.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>

#include "desktop_exec_parser.h"
#include "os2.h"
#include "os2_sandbox.h"

extern char** environ;

namespace {

struct LaunchRun {
  int status = -1;
  std::string output;
};

// Runs the Exec line of a .desktop file with no OS2_* settings in the
// environment, as a desktop session would; without DISPLAY, so a refusal
// goes to standard error only and never waits for a click.
LaunchRun run_desktop_file(const std::string& file, const std::string& output_path) {
  auto keys = read_desktop_entry(Os2Sandbox::read_file(file));
  std::vector<std::string> argv = split_exec(unescape_desktop_value(keys["Exec"]));
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (strncmp(*e, "OS2_", 4) != 0 && strncmp(*e, "DISPLAY=", 8) != 0) env_text.push_back(*e);
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  LaunchRun run;
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) waitpid(pid, &run.status, 0);
  posix_spawn_file_actions_destroy(&actions);
  run.output = Os2Sandbox::read_file(output_path);
  return run;
}

class LaunchDesktopFile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("OS2_LAUNCHER", OS2_LAUNCH_PROGRAM, 1);
    qrx_ = sandbox_.root() + "/C/QRX";
    mkdir(qrx_.c_str(), 0755);
  }
  Os2Sandbox sandbox_;
  std::string qrx_;
};

TEST_F(LaunchDesktopFile, LinuxScriptRunsWithItsParametersInItsDirectory) {
  Os2Sandbox::write_file(qrx_ + "/report.sh", "#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\" > out.txt\n");
  chmod((qrx_ + "/report.sh").c_str(), 0755);
  ASSERT_NE(WinCreateObject("WPProgram", "Report",
                            "EXENAME=C:\\QRX\\REPORT.SH;STARTUPDIR=C:\\QRX;PARAMETERS=\"a $b\" 100% `c`;",
                            "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
            0u);
  LaunchRun run = run_desktop_file(sandbox_.root() + "/C/DESKTOP/Report.desktop", sandbox_.root() + "/run.txt");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_EQ(Os2Sandbox::read_file(qrx_ + "/out.txt"), qrx_ + "|a $b|100%|`c`|");
}

TEST_F(LaunchDesktopFile, Os2ProgramIsRefusedClearly) {
  ASSERT_NE(WinCreateObject("WPProgram", "Hardware^Report",
                            "EXENAME=cmd.exe;STARTUPDIR=C:\\QRX;PARAMETERS=/c (VXREPORT.EXE > vxreport.out & start /f "
                            "e.exe vxreport.out);",
                            "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
            0u);
  LaunchRun run = run_desktop_file(sandbox_.root() + "/C/DESKTOP/Hardware Report.desktop", sandbox_.root() + "/run.txt");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 126);
  EXPECT_NE(run.output.find("cannot run \"cmd.exe\": it is an OS/2 program"), std::string::npos) << run.output;
}

}  // namespace
