// Desktop Entry writing: Exec arguments survive the file whatever they hold,
// and the setup-string reader.
#include <gtest/gtest.h>

#include "desktop_entry.h"
#include "desktop_exec_parser.h"
#include "setup_string.h"

namespace {

// Every argument that needs quoting goes through desktop_exec_value. It must come back unchanged
// through the separate reader in desktop_exec_parser.h, including an empty argument and a newline.
TEST(DesktopExec, ArgumentsRoundTripThroughTheQuoting) {
  const std::vector<std::string> cases = {
      "/c (VXREPORT.EXE > vxreport.out & start /f e.exe vxreport.out)",
      "C:\\QRX\\VXCTRL.EXE",
      "say \"hi\" `cmd` $HOME 100% %f %%",
      "tab\there; semi; 'single' <in >out |pipe ~ * ? #",
      "back\\slash\\\\double\\",
      "",
      "line\nfeed",
  };
  std::vector<std::string> argv = {"/opt/kx/os2-launch"};
  argv.insert(argv.end(), cases.begin(), cases.end());
  std::string exec = desktop_exec_value(argv);
  // A raw newline would end the Exec line in the file, so it must appear escaped.
  EXPECT_EQ(exec.find('\n'), std::string::npos);
  EXPECT_EQ(split_exec(unescape_desktop_value(exec)), argv);
}

TEST(DesktopExec, CaretInTitleIsALineBreak) {
  EXPECT_EQ(desktop_title("Veltrona^Brightline 7.0"), "Veltrona\\nBrightline 7.0");
  EXPECT_EQ(unescape_desktop_value(desktop_title("a^b\\c")), "a\nb\\c");
}

TEST(DesktopExec, CodePage850TitleBecomesUtf8) {
  EXPECT_EQ(text_to_utf8("Gr\x81\xE1" "e"), "Gr\xC3\xBC\xC3\x9F" "e");
  // Bytes that happen to form UTF-8 are still code page 850 characters.
  EXPECT_EQ(text_to_utf8("caf\xC3\xA9"), "caf\xE2\x94\x9C\xC2\xAE");
}

TEST(DesktopExec, FileUrlEncodesBlanksAndSymbols) {
  EXPECT_EQ(file_url("/tmp/OS!2 System/a%b#c"), "file:///tmp/OS%212%20System/a%25b%23c");
}

TEST(SetupString, ParsesMergesAndFormats) {
  // Leading, trailing and doubled semicolons are skipped, and a key without '=' gets an empty
  // value.
  SetupPairs pairs = parse_setup_string(";OBJECTID=<A>;ICONVIEWPOS=16 44 56 23;OPEN=NO;FLAG;");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(*setup_value(pairs, "objectid"), "<A>");
  EXPECT_EQ(*setup_value(pairs, "FLAG"), "");
  EXPECT_EQ(setup_value(pairs, "MISSING"), nullptr);
  // merge_setup matches keys without regard to case. OPEN keeps its place but takes YES, and NEW
  // is appended at the end. Formatting always writes '=' and a closing ';'.
  merge_setup(pairs, parse_setup_string("open=YES;NEW=1"));
  EXPECT_EQ(format_setup_string(pairs), "OBJECTID=<A>;ICONVIEWPOS=16 44 56 23;OPEN=YES;FLAG=;NEW=1;");
}

}  // namespace
