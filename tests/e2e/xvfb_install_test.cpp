// Installations in real FLTK windows under Xvfb, driven with xdotool: an
// Express one clicked through, and keyboard-only Express and Custom ones
// (with a double click in the destination list); a PNG of every page lands
// in the build's screenshots folder.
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
#include "test_files.h"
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


// The page's window once the transcript says it is shown. The X server may
// give the new page the id of the one before, so the window is looked up
// after FLTK had time to draw it.
std::string wait_for_page(const Xvfb& x, const TestMachine& machine, int template_id) {
  const std::string line = "dialog " + std::to_string(template_id) + "\n";
  for (int i = 0; i < 300; ++i) {
    if (read_file(machine.work("transcript")).find(line) != std::string::npos) {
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
void click(const Xvfb& x, const std::string& window, int left, int bottom, int width, int height, int count = 1) {
  const std::string geometry = capture(x.env() + "timeout 10 xdotool getwindowgeometry --shell " + window + " | grep HEIGHT");
  const int frame_height = std::atoi(geometry.substr(geometry.find('=') + 1).c_str()) + 20 + 2 * 3;
  const int x_in = left + width / 2 - 3;
  const int y_in = (frame_height - 3 - 20) - (bottom + height / 2);
  run_shell(x.env() + "timeout 10 xdotool mousemove --window " + window + " " + std::to_string(x_in) + " " +
            std::to_string(y_in) + " click --repeat " + std::to_string(count) + " --delay 100 1");
}

void screenshot(const Xvfb& x, const std::string& window, int template_id) {
  fs::create_directories(SCREENSHOTS);
  const std::string file = std::string(SCREENSHOTS) + "/wizard-" + std::to_string(template_id) + ".png";
  run_shell(x.env() + "timeout 10 import -window " + window + " " + file);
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
  TestMachine machine{Furnished{}};
  ProcessGuard installer(start_demo_in_window(machine, x.display()));

  struct Step {
    int template_id;
    const int* before_next;  // a control to click first, or null
  } steps[] = {{329, nullptr}, {330, nullptr}, {331, AGREE}, {336, nullptr}, {339, nullptr}, {341, REBOOT_LATER}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.template_id);
    const std::string window = wait_for_page(x, machine, step.template_id);
    ASSERT_FALSE(window.empty()) << "page " << step.template_id << " did not appear; transcript:\n"
                                 << read_file(machine.work("transcript"));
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
                       << read_file(machine.work("transcript"));
  EXPECT_EQ(read_file(machine.work("transcript")),
            "dialog 329\ndialog 330\ndialog 331\ndialog 336\ndialog 339\ndialog 340\ndialog 341\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\vxoption.exe"));
  for (int id : {329, 330, 331, 336, 339, 341})
    EXPECT_TRUE(fs::exists(std::string(SCREENSHOTS) + "/wizard-" + std::to_string(id) + ".png")) << id;
}

namespace {

// The keyboard runs. A step waits for the next transcript line naming a page
// (or for a message box window), presses its keys there and may keep a
// screenshot.
struct KeyStep {
  const char* wait;    // "dialog N", "box" for a message box, "" for the same window
  const char* keys;    // xdotool key names; empty for none
  const char* shot;    // screenshot name, or null
  const int* double_click = nullptr;  // a control to double click first (page pixels)
};

class KeyboardRun {
 public:
  KeyboardRun(const Xvfb& x, const TestMachine& machine) : x_(x), machine_(machine) {}

  // A visible window with the pages' title that is smaller than a page: a
  // message box or the overwrite question. Empty when there is none.
  std::string small_window() const {
    const std::string ids = capture(x_.env() + "timeout 10 xdotool search --onlyvisible --name " +
                                    "'^Installing Veltrona Brightline$' 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      const std::string id = ids.substr(at, end - at);
      at = end + 1;
      const std::string h = capture(x_.env() + "timeout 10 xdotool getwindowgeometry --shell " + id + " | grep HEIGHT");
      if (!h.empty() && std::atoi(h.substr(h.find('=') + 1).c_str()) < 300) return id;
    }
    return "";
  }

  // The window of the step once it is there (empty: the last one again);
  // empty after 15 seconds.
  std::string wait_for(const std::string& what) {
    if (what.empty()) return window_;
    for (int i = 0; i < 300; ++i) {
      std::string id;
      if (what == "box") {
        id = small_window();
      } else {
        const std::string transcript = read_file(machine_.work("transcript"));
        const size_t found = transcript.find(what + "\n", seen_);
        if (found != std::string::npos) {
          seen_ = found + what.size() + 1;
          const int template_id = std::atoi(what.c_str() + 7);
          // The overwrite question shows above the page.
          if (template_id != 269) return window_ = wait_for_page(x_, machine_, template_id);
          for (int j = 0; j < 100 && id.empty(); ++j, std::this_thread::sleep_for(50ms)) id = small_window();
        }
      }
      if (!id.empty()) {
        std::this_thread::sleep_for(300ms);
        return window_ = id;
      }
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

  void play(const std::vector<KeyStep>& steps) {
    for (const KeyStep& step : steps) {
      SCOPED_TRACE(std::string(step.wait) + ": " + step.keys);
      const std::string window = wait_for(step.wait);
      if (window.empty() && std::string(step.wait) == "box") {
        // A box that never came: say what did.
        ADD_FAILURE() << "no message box; transcript:\n" << read_file(machine_.work("transcript"));
        return;
      }
      ASSERT_FALSE(window.empty()) << step.wait << " did not appear; transcript:\n"
                                   << read_file(machine_.work("transcript"));
      run_shell(x_.env() + "timeout 10 xdotool windowfocus --sync " + window);
      std::this_thread::sleep_for(200ms);
      if (step.shot) {
        fs::create_directories(SCREENSHOTS);
        run_shell(x_.env() + "timeout 10 import -window " + window + " " + SCREENSHOTS + "/" + step.shot + ".png");
      }
      if (step.double_click) {
        const int* c = step.double_click;
        click(x_, window, c[0], c[1], c[2], c[3], 2);
        std::this_thread::sleep_for(500ms);
      }
      // One key at a time, each given time to reach the model.
      std::string keys = step.keys;
      size_t at = 0;
      while (at < keys.size()) {
        const size_t end = std::min(keys.find(' ', at), keys.size());
        run_shell(x_.env() + "timeout 10 xdotool key " + keys.substr(at, end - at));
        std::this_thread::sleep_for(150ms);
        at = end + 1;
      }
    }
  }

 private:
  const Xvfb& x_;
  const TestMachine& machine_;
  size_t seen_ = 0;
  std::string window_;
};

// The destination list's second row, after the layout (page pixels).
constexpr int SECOND_FOLDER[] = {133, 235, 60, 12};

const char* const REBOOT_MARKER = "rebooted";
}  // namespace

TEST(RealWindow, KeyboardOnlyInstallations) {
  if (!have("Xvfb") || !have("xdotool") || !have("import")) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  Xvfb x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";

  // Express. The focus starts on each page's first tab stop: Next, the readme
  // button, the agreement, the checked installation type. Shift+Tab twice on
  // the ready page reaches "<< Back" (the order is Next, Back, Exit), and
  // Enter there goes back. Down on the finish page chooses "Reboot later".
  {
    SCOPED_TRACE("Express");
    TestMachine machine{Furnished{}};
    const std::string marker = machine.root() + "/" + REBOOT_MARKER;
    ProcessGuard installer(start_demo_in_window(machine, x.display(), {"OS2_REBOOT=touch " + marker}));
    KeyboardRun run(x, machine);
    run.play({
        {"dialog 329", "Return", "keys-329"},
        {"dialog 330", "Tab Return", "keys-330"},
        {"dialog 331", "space Return", "keys-331"},
        {"dialog 336", "Return", "keys-336"},
        {"dialog 339", "shift+Tab shift+Tab Return", "keys-339"},
        {"dialog 336", "Return", nullptr},
        {"dialog 339", "Return", nullptr},
        {"dialog 341", "Down Return", "keys-341"},
    });
    EXPECT_EQ(installer.wait(20s), 0) << read_file(machine.work("transcript"));
    EXPECT_EQ(read_file(machine.work("transcript")),
              "dialog 329\ndialog 330\ndialog 331\ndialog 336\ndialog 339\ndialog 336\ndialog 339\ndialog 340\n"
              "dialog 341\n");
    EXPECT_TRUE(machine.exists("C:\\QRX\\vxoption.exe"));
    EXPECT_FALSE(fs::exists(marker)) << "Reboot later restarted the machine";
  }

  // Custom, into C:\QRX where a file newer than the installer's already is.
  // In the destination list End and Enter open QRX, Home and Enter go up by
  // "..", and a double click opens QRX again. The overwrite question is
  // answered Cancel (Tab three times), which aborts; the deletion question
  // is answered No by Tab then Enter, so the copied files stay; the finish
  // page then has "Reboot later" chosen, and Enter ends.
  {
    SCOPED_TRACE("Custom");
    TestMachine machine{Furnished{}};
    const std::string marker = machine.root() + "/" + REBOOT_MARKER;
    fs::create_directories(machine.host("C:\\QRX"));
    const fs::path mine = fs::path(machine.host("C:\\QRX")) / "whatsnew.txt";
    { std::FILE* f = std::fopen(mine.c_str(), "w"); std::fputs("my notes\n", f); std::fclose(f); }
    fs::last_write_time(mine, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365));
    ProcessGuard installer(start_demo_in_window(machine, x.display(), {"OS2_REBOOT=touch " + marker}));
    KeyboardRun run(x, machine);
    run.play({
        {"dialog 329", "Return", nullptr},
        {"dialog 330", "Tab Return", nullptr},
        {"dialog 331", "space Return", nullptr},
        {"dialog 336", "Down Return", "keys-336-custom"},
        {"dialog 337", "Tab End Return Home Return", "keys-337"},
        {"", "", nullptr, SECOND_FOLDER},
        {"", "Tab Tab Return", nullptr},
        {"dialog 338", "Down Return", "keys-338"},
        {"dialog 339", "Return", nullptr},
        {"dialog 269", "Tab Tab Tab Return", "keys-269"},
        {"box", "Return", "keys-aborted-box"},
        {"box", "Tab Return", "keys-delete-box"},
        {"dialog 341", "Return", nullptr},  // after the abort "Reboot later" is the choice
    });
    EXPECT_EQ(installer.wait(20s), 0) << read_file(machine.work("transcript"));
    const std::string transcript = read_file(machine.work("transcript"));
    EXPECT_NE(transcript.find("box \"User aborted installation!\" -> ok"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("box \"Do you wish to delete the files that were already copied?\" -> no"),
              std::string::npos)
        << transcript;
    const auto sections = log_sections(machine);
    ASSERT_EQ(sections.size(), 1u);
    const std::string& log = sections[0];
    EXPECT_EQ(log.find("<Removed>"), std::string::npos) << log;
    const size_t first = log.find("<FileInst>,C:\\QRX\\");
    ASSERT_NE(first, std::string::npos) << "nothing went to C:\\QRX: the double click did not open it\n" << log;
    const std::string file = log.substr(first + 11, log.find("\r\n", first) - first - 11);
    EXPECT_TRUE(machine.exists(file)) << file << " was removed";
    EXPECT_FALSE(fs::exists(marker)) << "Reboot later restarted the machine";
  }
}
