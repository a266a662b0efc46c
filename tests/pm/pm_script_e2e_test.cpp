// The response-file player against a sample program: a scripted run and its
// transcript, the message action, mismatching scripts (exit 70 naming the
// line), and a run with neither display nor script.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "pm_run.h"

namespace {

struct Scripted {
  TempDir dir;
  RunResult r;
  std::string transcript;
};

Scripted play(const std::string& script, const std::vector<std::string>& args = {}, const char* timeout = "10") {
  Scripted s;
  {
    std::ofstream(s.dir.path + "/script") << script;
  }
  std::vector<std::string> argv = {PM_SAMPLE};
  argv.insert(argv.end(), args.begin(), args.end());
  s.r = run_program(argv,
                    {"OS2_PM_SCRIPT=" + s.dir.path + "/script", "OS2_PM_TRANSCRIPT=" + s.dir.path + "/transcript",
                     std::string("OS2_PM_TIMEOUT=") + timeout},
                    s.dir);
  s.transcript = read_file(s.dir.path + "/transcript");
  return s;
}

TEST(PmScript, PlaysTheSampleDialogAndWritesTheTranscript) {
  Scripted s = play(
      "dialog 100\n"
      "text 11 D:\\APPS\n"
      "check 12 on\n"
      "check 14 on\n"
      "select 18 1\n"
      "enter 19 beta\n"
      "click 30          # the question box\n"
      "box yes Really?\n"
      "click 1\n");
  EXPECT_EQ(s.r.code, 0) << s.r.err;
  EXPECT_EQ(s.r.out, "result 1 answer 6 entered beta sends 0 entry D:\\APPS check 1 radioB 1 combo 1\n");
  EXPECT_EQ(s.transcript, "dialog 100\nbox \"Really?\\nSure\" -> yes\n");
}

TEST(PmScript, WaitsForTextAndSliderAndPressesKeys) {
  struct Case {
    const char* script;
    const char* out;
  } cases[] = {
      {"dialog 100\nslider 20 110\nwait 10 Hell\nkey escape\n", "result 2 "},
      {"dialog 100\nkey enter\n", "result 1 "},
      {"dialog 100\nclose\n", "result 2 "},  // WM_CLOSE: Cancel by the default dialog procedure
  };
  for (const Case& c : cases) {
    Scripted s = play(c.script);
    EXPECT_EQ(s.r.code, 0) << c.script << s.r.err;
    EXPECT_EQ(s.r.out.rfind(c.out, 0), 0u) << c.script << s.r.out;
  }
}

TEST(PmScript, MessageActionLandsBetweenTwoSends) {
  // The worker sends until Cancel stops it; Cancel lands right after the
  // third send was handled, before the worker goes on.
  Scripted s = play("dialog 100\nclick 31\nmessage 0x1005 3\nclick 2\n");
  EXPECT_EQ(s.r.code, 0) << s.r.err;
  EXPECT_EQ(s.r.out.rfind("result 2 answer 0 entered - sends 3 ", 0), 0u) << s.r.out;
}

TEST(PmScript, ExitFromAWorkerThreadFlushesOutputAndKeepsItsCode) {
  Scripted s = play("dialog 100\nclick 32\n");
  EXPECT_EQ(s.r.code, 3) << s.r.err;
  EXPECT_EQ(s.r.out, "bye from the worker");
}

TEST(PmScript, ViewerWindowAndClose) {
  Scripted s = play("window readme.txt\nclose\n", {"viewer"});
  EXPECT_EQ(s.r.code, 0) << s.r.err;
  EXPECT_EQ(s.r.out, "viewer closed\n");
  EXPECT_EQ(s.transcript, "window \"readme.txt\"\n");
}

TEST(PmScript, MismatchesEndWithCode70NamingTheLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"dialog 100\n# a comment\ndialog 329\n", "line 3: dialog: dialog 329 is not active; dialog 100 is active"},
      {"dialog 100\nclick 22\n", "line 2: click: control 22 is disabled"},
      {"click 777\n", "line 1: click: control 777 does not exist"},
      {"dialog 100\n", "line 1: the program waits for input after the last line"},
      {"click 1\nclick 1\n", "line 2: click: the program ended before this action was done"},
      {"box ok\n", "line 1: box: no message box; dialog 100 is active"},
      {"check 13 on\ncheck 13 off\n", "line 2: check: radio button 13 is cleared by checking another"},
      {"jump\n", "line 1: unknown action \"jump\""},
  };
  for (const Case& c : cases) {
    Scripted s = play(c.script);
    EXPECT_EQ(s.r.code, 70) << c.script;
    EXPECT_NE(s.r.err.find(c.error), std::string::npos) << c.script << "\n" << s.r.err;
  }
}

TEST(PmScript, ATargetThatNeverComesEndsAtTheTimeout) {
  // A starting thread keeps the program busy, so only the timeout ends the wait.
  Scripted s = play("dialog 555\n", {"busy"}, "0.3");
  EXPECT_EQ(s.r.code, 70);
  EXPECT_NE(s.r.err.find("line 1: dialog: dialog 555 is not active"), std::string::npos) << s.r.err;
  EXPECT_NE(s.r.err.find("not within 0.3"), std::string::npos) << s.r.err;
}

TEST(PmScript, NoDisplayAndNoScriptSaysWhatToSet) {
  TempDir dir;
  RunResult r = run_program({PM_SAMPLE}, {}, dir);
  EXPECT_EQ(r.code, 69);
  EXPECT_NE(r.err.find("set DISPLAY"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("OS2_PM_SCRIPT=FILE"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
