// An Express installation clicked through in real FLTK windows under Xvfb
// with xdotool; a PNG of every page lands in the build's screenshots folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "installer_run.h"
#include "xvfb.h"

namespace {
using namespace std::chrono_literals;

using namespace xvfb_support;

// Ends the installer with the test, whatever happened.
class ProcessGuard {
 public:
  explicit ProcessGuard(pid_t pid) : pid_(pid) {}
  ~ProcessGuard() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Exit status once the process ended within `limit`, -1 otherwise.
  int wait(std::chrono::milliseconds limit) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

 private:
  pid_t pid_;
};

std::string read_text(const fs::path& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
  }
  return text;
}

// The page's window once the transcript says it is shown. The X server may
// give the new page the id of the one before, so the window is looked up
// after FLTK had time to draw it.
std::string wait_for_page(const Xvfb& x, const Sandbox& machine, int template_id) {
  const std::string line = "dialog " + std::to_string(template_id) + "\n";
  for (int i = 0; i < 300; ++i) {
    if (read_text(machine.transcript_path()).find(line) != std::string::npos) {
      std::this_thread::sleep_for(300ms);
      const std::string window = capture(x.env() +
                                         "timeout 10 xdotool search --onlyvisible --name '^Installing Veltrona Brightline$' "
                                         "2>/dev/null | tail -1");
      if (!window.empty()) return window;
    }
    std::this_thread::sleep_for(50ms);
  }
  return "";
}

// Clicks the middle of a control given in the page's pixels (origin bottom
// left, after the layout). The X window shows the frame below its 20-pixel
// title bar and inside its 3-pixel dialog border.
void click(const Xvfb& x, const std::string& window, int left, int bottom, int width, int height) {
  const std::string geometry = capture(x.env() + "timeout 10 xdotool getwindowgeometry --shell " + window + " | grep HEIGHT");
  const int frame_height = std::atoi(geometry.substr(geometry.find('=') + 1).c_str()) + 20 + 2 * 3;
  const int x_in = left + width / 2 - 3;
  const int y_in = (frame_height - 3 - 20) - (bottom + height / 2);
  std::system((x.env() + "timeout 10 xdotool mousemove --window " + window + " " + std::to_string(x_in) + " " +
               std::to_string(y_in) + " click 1")
                  .c_str());
}

void screenshot(const Xvfb& x, const std::string& window, int template_id) {
  fs::create_directories(SCREENSHOTS);
  const std::string file = std::string(SCREENSHOTS) + "/wizard-" + std::to_string(template_id) + ".png";
  std::system((x.env() + "timeout 10 import -window " + window + " " + file).c_str());
}

// Positions after the layout, in pixels: the body has moved 158 pixels left.
constexpr int NEXT[] = {323, 10, 72, 24};
constexpr int AGREE[] = {134, 50, 289, 20};
constexpr int REBOOT_LATER[] = {176, 124, 163, 20};
}  // namespace

TEST(RealWindow, ExpressInstallClickedThroughWithXdotool) {
  if (!have("Xvfb") || !have("xdotool") || !have("import")) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  Xvfb x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  Sandbox machine;
  ProcessGuard installer(machine.start_in_window(x.display()));

  struct Step {
    int template_id;
    const int* before_next;  // a control to click first, or null
  } steps[] = {{329, nullptr}, {330, nullptr}, {331, AGREE}, {336, nullptr}, {339, nullptr}, {341, REBOOT_LATER}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.template_id);
    const std::string window = wait_for_page(x, machine, step.template_id);
    ASSERT_FALSE(window.empty()) << "page " << step.template_id << " did not appear; transcript:\n"
                                 << read_text(machine.transcript_path());
    if (step.before_next) {
      click(x, window, step.before_next[0], step.before_next[1], step.before_next[2], step.before_next[3]);
      std::this_thread::sleep_for(200ms);
    }
    screenshot(x, window, step.template_id);
    click(x, window, NEXT[0], NEXT[1], NEXT[2], NEXT[3]);
    if (step.template_id == 339) {
      // The progress page passes by itself; caught when it stays long enough.
      const std::string progress = wait_for_page(x, machine, 340);
      if (!progress.empty()) screenshot(x, progress, 340);
    }
  }

  const int status = installer.wait(10s);
  EXPECT_EQ(status, 0) << "the installer did not end well after Finish; transcript:\n"
                       << read_text(machine.transcript_path());
  EXPECT_EQ(read_text(machine.transcript_path()),
            "dialog 329\ndialog 330\ndialog 331\ndialog 336\ndialog 339\ndialog 340\ndialog 341\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\vxoption.exe"));
  for (int id : {329, 330, 331, 336, 339, 341})
    EXPECT_TRUE(fs::exists(std::string(SCREENSHOTS) + "/wizard-" + std::to_string(id) + ".png")) << id;
}
