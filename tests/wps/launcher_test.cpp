// os2-launch: what it runs for a program object, and what it refuses.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

#include "launch_plan.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// C:\QRX holds one file of each kind the planner tells apart: VXCTRL.EXE starting with "MZ", an
// executable shell script, and plain text.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrx_ = machine_.root() + "/C/QRX";
    mkdir(qrx_.c_str(), 0755);
    write_file(qrx_ + "/VXCTRL.EXE", std::string("MZ\x90\0", 4) + "rest of an OS/2 program");
    write_file(qrx_ + "/report.sh", "#!/bin/sh\necho hi\n");
    chmod((qrx_ + "/report.sh").c_str(), 0755);
    write_file(qrx_ + "/notes.txt", "text\n");
  }
  // has_program is always set, so even an empty program takes the program path; this is the
  // NoProgram case, not the object path of ObjectWithoutProgramIsReported.
  LaunchPlan plan(const std::string& dir, const std::string& program, const std::string& parameters = "") {
    LaunchRequest request;
    request.startup_dir = dir;
    request.program = program;
    request.parameters = parameters;
    request.has_program = true;
    return plan_launch(request);
  }
  TestMachine machine_;
  std::string qrx_;
};

// says is a fragment that the refusal text must contain, and exit_code is the code the plan must
// carry.
struct RefusalCase {
  const char* name;
  const char* dir;
  const char* program;
  int exit_code;
  const char* says;
};

// Cases show by name in test output.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// cmd.exe is refused by name with no file on the drive. Plain names are looked up in the startup
// directory without regard to case (vxctrl.exe finds VXCTRL.EXE). LAUNCH_NOT_FOUND marks something
// absent, and LAUNCH_CANNOT_RUN something present that the host cannot run.
const RefusalCase REFUSALS[] = {
    {"Os2CommandProcessor", "C:\\QRX", "cmd.exe", LAUNCH_CANNOT_RUN, "it is an OS/2 program"},
    {"Os2ExecutableFile", "", "C:\\QRX\\VXCTRL.EXE", LAUNCH_CANNOT_RUN, "it is an OS/2 program"},
    {"Os2ExecutableByPlainName", "C:\\QRX", "vxctrl.exe", LAUNCH_CANNOT_RUN, "it is an OS/2 program"},
    {"TextFile", "", "C:\\QRX\\notes.txt", LAUNCH_CANNOT_RUN, "it is not a program"},
    {"MissingProgram", "", "C:\\QRX\\none", LAUNCH_NOT_FOUND, "was not found"},
    {"MissingStartupDirectory", "C:\\GONE", "report.sh", LAUNCH_NOT_FOUND, "does not exist"},
    {"NoProgram", "", "", LAUNCH_NOT_FOUND, "names no program"},
};

class Refusals : public LauncherTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SaysWhatItCannotRun) {
  LaunchPlan p = plan(GetParam().dir, GetParam().program);
  EXPECT_EQ(p.exit_code, GetParam().exit_code);
  EXPECT_NE(p.refusal.find(GetParam().says), std::string::npos) << p.refusal;
  // A refused plan carries no argv, so nothing gets started.
  EXPECT_TRUE(p.argv.empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, Refusals, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, LinuxProgramRunsInItsStartupDirectory) {
  // A lower-case startup directory and an upper-case program name still resolve to the host paths.
  // Parameters are split cmd-style, and a drive path among them is passed on unchanged.
  LaunchPlan p = plan("c:\\qrx", "REPORT.SH", "-v \"two words\" C:\\QRX");
  ASSERT_EQ(p.refusal, "");
  EXPECT_EQ(p.host_dir, qrx_);
  EXPECT_EQ(p.argv, (std::vector<std::string>{qrx_ + "/report.sh", "-v", "two words", "C:\\QRX"}));
}

TEST_F(LauncherTest, ObjectWithoutProgramIsReported) {
  LaunchRequest request;
  request.object_id = "<WP_SYSTEM>";
  request.object_class = "WPSystem";
  LaunchPlan p = plan_launch(request);
  EXPECT_EQ(p.exit_code, LAUNCH_CANNOT_RUN);
  // The refusal names both the object id and the class.
  EXPECT_NE(p.refusal.find("<WP_SYSTEM> (class WPSystem) has no counterpart"), std::string::npos);
}

TEST(LauncherArguments, ParametersSplitAsCmdDoes) {
  // Splitting is by blanks only, so parentheses and redirection signs stay attached to their words
  // or stand alone, with no meaning to the split.
  EXPECT_EQ(split_parameters("/c (VXREPORT.EXE > vxreport.out & start /f e.exe vxreport.out)"),
            (std::vector<std::string>{"/c", "(VXREPORT.EXE", ">", "vxreport.out", "&", "start", "/f", "e.exe",
                                      "vxreport.out)"}));
  // Blanks and tabs separate arguments. Quotes group text and are dropped, joining it to the text
  // beside it ("b c"d gives b cd). An empty pair "" still yields an empty argument.
  EXPECT_EQ(split_parameters(" a\t\"b c\"d  \"\" "), (std::vector<std::string>{"a", "b cd", ""}));
}

TEST(LauncherArguments, CommandLine) {
  // The drive letter d is stored upper-cased as 'D', while the boot drive is kept as given. The
  // first argument after "--" is the program even when it looks like an option, and the next is
  // the parameters.
  const char* args[] = {"os2-launch", "--drive", "d=/x", "--boot", "D", "--dir", "D:\\Q", "--", "--odd", "/p q"};
  LaunchRequest request;
  std::string error;
  ASSERT_TRUE(parse_launch_arguments(10, const_cast<char**>(args), request, error)) << error;
  EXPECT_EQ(request.drives, (std::vector<std::pair<char, std::string>>{{'D', "/x"}}));
  EXPECT_EQ(request.boot_drive, "D");
  EXPECT_EQ(request.startup_dir, "D:\\Q");
  EXPECT_EQ(request.program, "--odd");
  EXPECT_EQ(request.parameters, "/p q");

  // A --drive value without '=' fails, and the error names the LETTER=DIRECTORY form.
  const char* bad[] = {"os2-launch", "--drive", "nonsense", "x"};
  LaunchRequest other;
  EXPECT_FALSE(parse_launch_arguments(4, const_cast<char**>(bad), other, error));
  EXPECT_NE(error.find("LETTER=DIRECTORY"), std::string::npos);
}

}  // namespace
