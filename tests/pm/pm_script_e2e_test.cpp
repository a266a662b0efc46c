// The response-file player against a sample program: a scripted run and its
// transcript, the message action, mismatching scripts (exit 70 naming the
// line), and a run with neither display nor script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// Each test plays its scripts on a machine of its own.
class PmScript : public ::testing::Test {
 protected:
  // Holds a run's result together with the transcript file the player wrote during that run.
  struct Scripted {
    ProgramRun r;
    std::string transcript;
  };
  // The timeout is a string in seconds, passed to OS2_PM_TIMEOUT unchanged. The old transcript is
  // removed first, so a later play in the same test never reads an earlier run's transcript.
  Scripted play(const std::string& script, const std::vector<std::string>& args = {}, const char* timeout = "10") {
    write_file(machine_.work("script"), script);
    std::filesystem::remove(machine_.work("transcript"));
    std::vector<std::string> argv = {PM_SAMPLE};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.env = {"OS2_PM_SCRIPT=" + machine_.work("script"), "OS2_PM_TRANSCRIPT=" + machine_.work("transcript"),
                   std::string("OS2_PM_TIMEOUT=") + timeout};
    options.errors_apart = true;
    Scripted s;
    s.r = run_program(argv, options);
    s.transcript = read_file(machine_.work("transcript"));
    return s;
  }
  TestMachine machine_;
};

// Each line sets one part of the printed result: 11 sets the entry, 12 the check box, 14 radio B,
// 18 the combo selection, and entering beta makes entered beta. Click 30 opens the question box,
// and yes answers it. The transcript records only the dialog and the box, with the box's full text
// escaped.
TEST_F(PmScript, PlaysTheSampleDialogAndWritesTheTranscript) {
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
  EXPECT_EQ(s.r.exit_code, 0) << s.r.errors;
  EXPECT_EQ(s.r.output, "result 1 answer 6 entered beta sends 0 entry D:\\APPS check 1 radioB 1 combo 1\n");
  EXPECT_EQ(s.transcript, "dialog 100\nbox \"Really?\\nSure\" -> yes\n");
}

// Only the start of the output is compared, which pins down the result and, where given, the
// answer.
TEST_F(PmScript, WaitsForTextAndSliderAndPressesKeys) {
  struct Case {
    const char* script;
    const char* out;
  } cases[] = {
      {"dialog 100\nslider 20 110\nwait 10 Hell\nkey escape\n", "result 2 "},
      {"dialog 100\nkey enter\n", "result 1 "},
      // The box opens with the focus on its first button; Tab then Enter answers No.
      {"dialog 100\nclick 30\nkey tab\nkey enter\nkey enter\n", "result 1 answer 7 "},
      {"dialog 100\nclick 30\nkey enter\nkey enter\n", "result 1 answer 6 "},
      // Tab to Cancel: Enter pushes the focused button, not the default one.
      {"dialog 100\nkey tab\nkey enter\n", "result 2 "},
      {"dialog 100\nclose\n", "result 2 "},  // WM_CLOSE: Cancel by the default dialog procedure
  };
  // play overwrites the script each time, so all the cases share the one machine.
  for (const Case& c : cases) {
    Scripted s = play(c.script);
    EXPECT_EQ(s.r.exit_code, 0) << c.script << s.r.errors;
    EXPECT_EQ(s.r.output.rfind(c.out, 0), 0u) << c.script << s.r.output;
  }
}

// Click 31 starts the worker, and the message action fires Cancel after the third WM_WORK has been
// handled. Answer 0 and entered "-" are the sample's starting values, because neither the box nor
// the container was used.
TEST_F(PmScript, MessageActionLandsBetweenTwoSends) {
  // The worker sends until Cancel stops it; Cancel lands right after the
  // third send was handled, before the worker goes on.
  Scripted s = play("dialog 100\nclick 31\nmessage 0x1005 3\nclick 2\n");
  EXPECT_EQ(s.r.exit_code, 0) << s.r.errors;
  EXPECT_EQ(s.r.output.rfind("result 2 answer 0 entered - sends 3 ", 0), 0u) << s.r.output;
}

// Click 32 starts the quitter. Its printf has no newline, so "bye from the worker" arrives only if
// the buffer is flushed at exit. Exit code 3 must come through unchanged.
TEST_F(PmScript, ExitFromAWorkerThreadFlushesOutputAndKeepsItsCode) {
  Scripted s = play("dialog 100\nclick 32\n");
  EXPECT_EQ(s.r.exit_code, 3) << s.r.errors;
  EXPECT_EQ(s.r.output, "bye from the worker");
}

// The viewer argument makes the sample open a frame. The window action matches its title, and
// close ends the message loop, so "viewer closed" is printed. The transcript quotes the title.
TEST_F(PmScript, ViewerWindowAndClose) {
  Scripted s = play("window readme.txt\nclose\n", {"viewer"});
  EXPECT_EQ(s.r.exit_code, 0) << s.r.errors;
  EXPECT_EQ(s.r.output, "viewer closed\n");
  EXPECT_EQ(s.transcript, "window \"readme.txt\"\n");
}

TEST_F(PmScript, MismatchesEndWithCode70NamingTheLine) {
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
    EXPECT_EQ(s.r.exit_code, 70) << c.script;
    EXPECT_NE(s.r.errors.find(c.error), std::string::npos) << c.script << "\n" << s.r.errors;
  }
}

// Every bad file or bad timeout must end with code 70 and empty output, so the dialog is never
// shown. Per the messages, the accepted range runs from 0.001 to 86400 seconds, which 0.0001,
// 1e300 and a trailing "s" all fail.
TEST_F(PmScript, ResponseFilesAndTimeoutsThatCannotWorkEndAtOnceWithCode70) {
  write_file(machine_.work("empty"), "");
  write_file(machine_.work("comments"), "# nothing to do\n\n   # really nothing\n");
  write_file(machine_.work("good"), "dialog 100\nclick 1\n");
  std::filesystem::create_directories(machine_.work("folder"));
  const std::string good = machine_.work("good");
  const struct {
    std::string script, timeout, says;
  } cases[] = {
      {machine_.work("empty"), "10", "holds no action"},
      {machine_.work("comments"), "10", "holds no action"},
      {"/dev/null", "10", "holds no action"},
      {machine_.work("folder"), "10", "is a folder"},
      {"/dev/zero", "10", "is larger than"},
      {machine_.work("absent"), "10", "cannot be read"},
      {good, "inf", "OS2_PM_TIMEOUT=inf is not a number of seconds from 0.001 to 86400"},
      {good, "nan", "OS2_PM_TIMEOUT=nan is not"},
      {good, "1e300", "OS2_PM_TIMEOUT=1e300 is not"},
      {good, "99999999999999999999999", "is not a number of seconds"},
      {good, "0", "OS2_PM_TIMEOUT=0 is not"},
      {good, "-5", "OS2_PM_TIMEOUT=-5 is not"},
      {good, "0.0001", "OS2_PM_TIMEOUT=0.0001 is not"},
      {good, "10s", "OS2_PM_TIMEOUT=10s is not"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.env = {"OS2_PM_SCRIPT=" + c.script, "OS2_PM_TIMEOUT=" + c.timeout};
    options.errors_apart = true;
    ProgramRun r = run_program({PM_SAMPLE}, options);
    EXPECT_EQ(r.exit_code, 70) << c.script << " " << c.timeout;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.script << " " << c.timeout << "\n" << r.errors;
    EXPECT_EQ(r.output, "") << c.script;
  }
  // The longest wait, and a fraction, are accepted.
  for (const char* timeout : {"86400", "12.5"}) {
    RunOptions options;
    options.env = {"OS2_PM_SCRIPT=" + good, std::string("OS2_PM_TIMEOUT=") + timeout};
    options.errors_apart = true;
    ProgramRun r = run_program({PM_SAMPLE}, options);
    EXPECT_EQ(r.exit_code, 0) << timeout << r.errors;
  }
}

TEST_F(PmScript, ATargetThatNeverComesEndsAtTheTimeout) {
  // A starting thread keeps the program busy, so only the timeout ends the wait.
  Scripted s = play("dialog 555\n", {"busy"}, "0.3");
  EXPECT_EQ(s.r.exit_code, 70);
  EXPECT_NE(s.r.errors.find("line 1: dialog: dialog 555 is not active"), std::string::npos) << s.r.errors;
  EXPECT_NE(s.r.errors.find("not within 0.3"), std::string::npos) << s.r.errors;
}

// Without any OS2_PM variables the sample must exit with 69, print nothing, and name both DISPLAY
// and OS2_PM_SCRIPT=FILE as ways to proceed.
TEST_F(PmScript, NoDisplayAndNoScriptSaysWhatToSet) {
  RunOptions options;
  options.errors_apart = true;
  ProgramRun r = run_program({PM_SAMPLE}, options);
  EXPECT_EQ(r.exit_code, 69);
  EXPECT_NE(r.errors.find("set DISPLAY"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("OS2_PM_SCRIPT=FILE"), std::string::npos) << r.errors;
  EXPECT_EQ(r.output, "");
}

}  // namespace
