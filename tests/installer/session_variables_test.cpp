/*
 * Exercises substitute_variables and replace_text: which %NAME% markers expand and to what, the
 * order in which names apply, the use of current values, and that long results are not cut. Each
 * result is a heap string that take frees.
 */
#include "session_variables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "state.h"

namespace {
// Frees the returned string with free and turns a null result into "<null>", so a null fails the
// comparison instead of crashing.
std::string take(char* text) {
  std::string out = text ? text : "<null>";
  std::free(text);
  return out;
}

// Shared state is reset before and after each test, so user_path starts as C:\QRX in every case.
class SessionVariablesTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_shared_state(); }
  void TearDown() override { reset_shared_state(); }
};

struct Case {
  const char* text;
  const char* expected;
};

TEST_F(SessionVariablesTest, ExpandsLikeTheDesignedExamples) {
  boot_drive_letter[0] = 'D';
  // Only the drive letter changes, so %INSTALLPATH%OS2 gives D:\OS2.
  install_base_path[0] = 'D';
  std::strcpy(user_path, "C:\\QRX");
  const Case cases[] = {
      {"%BOOTDRIVE%:\\", "D:\\"},
      {"/c %USERPATH%\\disk\\setup.cmd qrx ", "/c C:\\QRX\\disk\\setup.cmd qrx "},
      {"%USERPATH%%USERPATH%", "C:\\QRXC:\\QRX"},
      {"a%ANYSTRING%b", "ab"},
      {"%WINPATH%", "C:\\OS2\\MDOS\\WINOS2"},
      {"%WINJPATH%;%WINTPATH%;%WINHPATH%", "C:\\OS2\\MDOS\\WINJOS2;C:\\OS2\\MDOS\\WINTOS2;C:\\OS2\\MDOS\\WINHOS2"},
      {"%VERSION%", "7.0.0"},
      {"%PRI%", "SVGA"},
      {"[%WEB_VER%%WEB_DATE%%WEB_LOCATION1%%WEB_LOCATION2%%WEB_LOCATION3%%WEB_LOCATION4%]", "[]"},
      {"%INSTALLPATH%OS2", "D:\\OS2"},
      {"%userpath%", "%userpath%"},
      {"%NOSUCHNAME%", "%NOSUCHNAME%"},
      {"x%USERPA", "x%USERPA"},
      {"100% sure", "100% sure"},
      {"", ""},
  };
  // Lowercase names, unknown names, an unclosed marker and a lone percent sign all stay verbatim,
  // while the WEB_ names and ANYSTRING expand to nothing.
  for (const Case& c : cases) EXPECT_EQ(take(substitute_variables(c.text)), c.expected) << c.text;
}

TEST_F(SessionVariablesTest, LaterNamesInAValueExpandEarlierOnesDoNot) {
  // The value holds two names. %VERSION% expands because it is applied after %USERPATH%, while
  // %BOOTDRIVE% was already applied and stays as written.
  std::strcpy(user_path, "C:\\P%VERSION%\\%BOOTDRIVE%");
  EXPECT_EQ(take(substitute_variables("%USERPATH%")), "C:\\P7.0.0\\%BOOTDRIVE%");
}

TEST_F(SessionVariablesTest, UsesTheValueCurrentAtTheCall) {
  char* before = substitute_variables("%USERPATH%");
  std::strcpy(user_path, "E:\\OTHER");
  EXPECT_EQ(take(before), "C:\\QRX");
  EXPECT_EQ(take(substitute_variables("%USERPATH%")), "E:\\OTHER");
}

TEST_F(SessionVariablesTest, ReplaceTextScansLeftToRightWithoutRescanning) {
  const struct {
    const char* text;
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {"USERDIR\\readme.txt", "USERDIR", "C:\\QRX", "C:\\QRX\\readme.txt"},
      {"OS2\\DLL\\x.dll", "USERDIR", "C:\\QRX", "OS2\\DLL\\x.dll"},
      {"aaa", "aa", "b", "ba"},
      {"ab", "ab", "abab", "abab"},
      {"USERDIR", "USERDIR", "", ""},
      {"text", "", "x", "text"},
      {"USERDI", "USERDIR", "x", "USERDI"},
  };
  // "aaa" with "aa" gives "ba" because the scan resumes past each match. An inserted value such as
  // "abab" is never searched again. An empty name changes nothing.
  for (const auto& c : cases) EXPECT_EQ(take(replace_text(c.text, c.name, c.value)), c.expected) << c.text;
}

TEST_F(SessionVariablesTest, ExpansionsBeyondFourKilobytesStayWhole) {
  std::string text;
  // 1000 copies of %VERSION% make 9000 input characters and 5000 output characters.
  for (int i = 0; i < 1000; ++i) text += "%VERSION%";
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "7.0.0";
  EXPECT_EQ(take(substitute_variables(text.c_str())), expected);
  std::string long_value(5000, 'v');
  EXPECT_EQ(take(replace_text("<N>", "N", long_value.c_str())), "<" + long_value + ">");
}
}  // namespace
