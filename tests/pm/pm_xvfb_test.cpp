// A real window under Xvfb: the sample dialog drawn by FLTK, a button
// clicked with xdotool, the dialog's result checked, and a screenshot kept
// in the build tree's screenshots folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "run_program.h"
#include "test_files.h"
#include "test_machine.h"
#include "xvfb.h"

namespace {

using namespace xvfb_support;

TEST(PmXvfb, SampleDialogClickedWithXdotool) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  Xvfb x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  std::string env = "DISPLAY=" + x.display() + " ";
  struct Case {
    const char* button;  // or a key
    int x_units;         // the button's template x; every button is 40 x 12 units at y 5
    int code;
    const char* out;
    const char* screenshot;
  } cases[] = {
      {"Cancel", 50, 0, "result 2 ", "pm-sample-dialog.png"},
      // exit() on a worker thread while the renderer runs: output kept, no crash.
      {"Quit", 230, 3, "bye from the worker", nullptr},
      // Escape reaches the dialog procedure as WM_COMMAND DID_CANCEL.
      {"Escape", -1, 0, "result 2 ", nullptr},
      // Enter presses the default button (OK).
      {"Return", -1, 0, "result 1 ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    TestMachine machine;
    RunOptions options;
    options.env = {"DISPLAY=" + x.display(), "OS2_PM=fltk", "OS2_PM_TRANSCRIPT=" + machine.work("transcript")};
    const pid_t pid = start_program({PM_SAMPLE}, options, machine.work("out"), machine.work("err"));
    ASSERT_GT(pid, 0);
    std::string win = capture(env + "timeout 30 xdotool search --sync --name '^Test$' | head -1");
    if (win.empty()) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "the dialog window did not appear: " << read_file(machine.work("err"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (c.screenshot && have("import")) {
      mkdir(PM_SCREENSHOTS, 0755);
      std::string shot = std::string(PM_SCREENSHOTS) + "/" + c.screenshot;
      EXPECT_EQ(run_shell(env + "import -window root " + shot).exit_code, 0);
      struct stat st;
      EXPECT_EQ(stat(shot.c_str(), &st), 0);
    }
    // Template units to pixels: x * 3 / 2, y * 2. The window shows the frame
    // below its 20-pixel title bar and inside its 3-pixel dialog border.
    std::string geometry = capture(env + "xdotool getwindowgeometry --shell " + win + " | grep HEIGHT");
    int height = atoi(geometry.substr(geometry.find('=') + 1).c_str());
    ASSERT_GT(height, 0);
    int frame_height = height + 20 + 2 * 3;
    int x_in = c.x_units * 3 / 2 + 30 - 3;
    int y_in = (frame_height - 3 - 20) - (10 + 12);
    std::string act = c.x_units < 0 ? "windowfocus " + win + " key " + c.button
                                     : "mousemove --window " + win + " " + std::to_string(x_in) + " " +
                                           std::to_string(y_in) + " click 1";
    EXPECT_EQ(run_shell(env + "xdotool " + act).exit_code, 0);
    int status = 0;
    for (int i = 0; i < 400 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kill(pid, 0) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the sample did not end after the click";
    }
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_EQ(read_file(machine.work("out")).rfind(c.out, 0), 0u) << read_file(machine.work("out")) << read_file(machine.work("err"));
    EXPECT_EQ(read_file(machine.work("transcript")), "dialog 100\n");
  }
}

}  // namespace
