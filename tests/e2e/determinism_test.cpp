// The same response file gives the same result every time: each flow is run
// many times on the same starting machine, and every run must end exactly
// as the first did (exit code, transcript, output, install log, the files
// left on the machine). The flows are those where threads meet: a page that
// moves on by itself, an Exit counted between two archive members, the
// worker's questions and boxes over the progress page, Enter right after the
// text viewer closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "installer_run.h"
#include "run_program.h"

namespace {

// Enough runs to meet a race that loses one time in a few; each run takes
// a fraction of a second. KX_DETERMINISM_RUNS changes it (for a long soak).
int runs() {
  const char* text = std::getenv("KX_DETERMINISM_RUNS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 50;
}

struct Outcome {
  int exit_code = -1;
  std::string transcript, output, log, files;
  bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& o) {
  return "exit " + std::to_string(o.exit_code) + "\n--- transcript\n" + o.transcript + "--- output\n" + o.output +
         "--- log\n" + o.log + "--- files\n" + o.files;
}

// The machine's files (path and size), the install log and what the run said,
// with the sandbox's own folder taken out of texts.
Outcome outcome_of(const TestMachine& machine, const ScriptedRun& run) {
  Outcome o;
  o.exit_code = run.exit_code;
  o.transcript = run.transcript;
  o.output = run.output;
  const std::string root = machine.root();
  for (size_t at; (at = o.output.find(root)) != std::string::npos;) o.output.replace(at, root.size(), "ROOT");
  const char* log = "C:\\OS2\\INSTALL\\KXINST.LOG";
  if (fs::is_regular_file(machine.host(log))) o.log = machine.read(log);
  std::map<std::string, uintmax_t> files;
  for (const char* drive : {"C", "D"}) {
    const fs::path top = machine.host(std::string(drive) + ":\\");
    for (const auto& e : fs::recursive_directory_iterator(top))
      files[std::string(drive) + "/" + fs::relative(e.path(), top).string()] = e.is_regular_file() ? e.file_size() : 0;
  }
  for (const auto& [path, size] : files) o.files += path + " " + std::to_string(size) + "\n";
  return o;
}

// File times matter (the overwrite question compares them): cp -a keeps them.
void copy_machine(const fs::path& from, const fs::path& to) {
  const std::string command = "cp -a " + shell_quoted(from.string()) + " " + shell_quoted(to.string());
  const ProgramRun copy = run_shell(command);
  ASSERT_EQ(copy.exit_code, 0) << command << "\n" << copy.output;
}

// Plays `script` runs() times, each on a copy of the machine as it is now.
void expect_same_every_time(const TestMachine& machine, const std::string& script,
                            const std::vector<std::string>& env = {}) {
  const std::vector<fs::path> drives = {machine.host("C:\\"), machine.host("D:\\")};
  const fs::path start = machine.work("start");
  fs::create_directories(start);
  for (const fs::path& drive : drives) copy_machine(drive, start / drive.filename());
  Outcome first;
  int differing = 0;
  for (int i = 0; i < runs(); ++i) {
    if (i > 0) {
      for (const fs::path& drive : drives) {
        fs::remove_all(drive);
        copy_machine(start / drive.filename(), drive);
      }
    }
    const Outcome now = outcome_of(machine, run_demo(machine, script, env));
    if (i == 0) {
      first = now;
      continue;
    }
    if (now == first) continue;
    if (++differing == 1) ADD_FAILURE() << "run " << i + 1 << " differs from the first\n=== first\n" << describe(first)
                                        << "=== this run\n" << describe(now);
  }
  EXPECT_EQ(differing, 0) << "of " << runs() << " runs";
}

const std::string FINISH = "dialog 341\ncheck 368 on\nclick 371\n";

}  // namespace

TEST(Determinism, ExpressInstallWhosePageMovesOnByItself) {
  TestMachine machine{Furnished{}};
  expect_same_every_time(machine, std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH);
}

TEST(Determinism, ExitBetweenTwoMembersThenRemoval) {
  TestMachine machine{Furnished{}};
  expect_same_every_time(machine, std::string(TO_INSTALL_TYPE) +
                                      "click 371\n"
                                      "dialog 339\nclick 371\ndialog 340\n"
                                      "message 0x1000 5\n"
                                      "click 258\n"
                                      "box ok User aborted installation!\n"
                                      "box yes Do you wish to delete the files that were already copied?\n" +
                                      FINISH);
}

TEST(Determinism, OverwriteQuestionOnAReinstallation) {
  TestMachine machine{Furnished{}};
  const std::string express = std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH;
  ASSERT_EQ(run_demo(machine, express).exit_code, 0);
  const fs::path changed = machine.host("C:\\QRX\\whatsnew.txt");
  {
    std::FILE* f = std::fopen(changed.c_str(), "w");
    std::fputs("my notes\n", f);
    std::fclose(f);
  }
  fs::last_write_time(changed, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365));
  std::string again = express;
  again.insert(again.find("dialog 341"), "dialog 269\nclick 266\n");  // No: keep mine
  expect_same_every_time(machine, again);
}

TEST(Determinism, TheWorkersBoxOverTheProgressPage) {
  // The install log cannot be opened: the worker's error box comes at once,
  // over the progress page that has just been shown.
  TestMachine machine{Furnished{}};
  fs::create_directories(machine.host("C:\\OS2\\INSTALL") + "/KXINST.LOG");
  expect_same_every_time(machine, std::string(TO_INSTALL_TYPE) +
                                      "click 371\n"
                                      "dialog 339\nclick 371\n"
                                      "dialog 340\n"
                                      "box ok open failed\n");
}

TEST(Determinism, EnterRightAfterTheTextViewerClosed) {
  TestMachine machine{Furnished{}};
  expect_same_every_time(machine,
                         "dialog 329\nclick 371\ndialog 330\n"
                         "click 359\nwindow readme.txt\nclose\n"
                         "key enter\n"
                         "dialog 331\nclick 258\n");
}
