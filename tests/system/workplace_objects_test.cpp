// Desktop object records: the setup strings built from header fields 4-7,
// the log lines, and the objects that end up in the object store.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

#include "install_header.h"
#include "test_files.h"
#include "test_machine.h"
#include "session_variables.h"
#include "state.h"
#include "system_test.h"
#include "workplace_objects.h"

namespace {

using Builder = std::string (*)(const std::vector<std::string>&);

// One table row: the header field text, how many comma-separated parts make one record, the
// builder applied to each record, and the setup strings expected from it.
struct SetupCase {
  const char* name;
  const char* field;  // as stored in the header
  // Parts per record; the last record may have fewer, as ShortLastRecord shows, and a trailing
  // comma starts one more record.
  size_t parts;
  Builder build;
  std::vector<std::string> setups;  // one per record, in order
};

// Cases show by name in test output.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

// Variables are substituted before the text is split. A comma inside a substituted value therefore
// counts as a separator. The substituted copy is freed only after every record has been built.
std::vector<std::string> setups_of(const SetupCase& c) {
  char* substituted = substitute_variables(c.field);
  std::vector<std::string> out;
  for (const auto& record : split_object_records(substituted, c.parts)) out.push_back(c.build(record));
  free(substituted);
  return out;
}

// Expected strings assume user_path is C:\QRX, except in the last row, where SetUp uses a path
// containing a comma.
const SetupCase SETUP_CASES[] = {
    // The product's own records, destination C:\QRX.
    {"ProductFolder",
     "Veltrona^Brightline 7.0,,<WP_DESKTOP>,<VELTRONA_DESKTOP>,ICONVIEWPOS=16 44 56 23;ALWAYSSORT=YES;OPEN=NO;"
     "DISABLETOOLBAR=1;",
     5, folder_setup_string,
     {";OBJECTID=<VELTRONA_DESKTOP>;ICONVIEWPOS=16 44 56 23;ALWAYSSORT=YES;OPEN=NO;DISABLETOOLBAR=1;"}},
    {"ProductPrograms",
     "Configuration^Program,%USERPATH%\\VXCTRL.EXE,,<VELTRONA_DESKTOP>,<VELTRONA_VXCTRL>,,"
     "Hardware^Report,cmd.exe,,<VELTRONA_DESKTOP>,<VELTRONA_VXREPORT>,STARTUPDIR=%USERPATH%;PARAMETERS=/c "
     "(VXREPORT.EXE > vxreport.out & start /f e.exe vxreport.out);",
     6, program_setup_string,
     {"EXENAME=C:\\QRX\\VXCTRL.EXE;OBJECTID=<VELTRONA_VXCTRL>",
      "EXENAME=cmd.exe;OBJECTID=<VELTRONA_VXREPORT>;STARTUPDIR=C:\\QRX;PARAMETERS=/c (VXREPORT.EXE > vxreport.out & "
      "start /f e.exe vxreport.out);"}},
    {"ProductShadows",
     "System,<WP_SYSTEM>,<VELTRONA_DESKTOP>,<VELTRONA_SYSTEM>,readme.txt,%USERPATH%\\readme.txt,<VELTRONA_DESKTOP>,"
     "<VELTRONA_README>",
     4, shadow_setup_string,
     {"SHADOWID=<WP_SYSTEM>;OBJECTID=<VELTRONA_SYSTEM>;", "SHADOWID=C:\\QRX\\readme.txt;OBJECTID=<VELTRONA_README>;"}},
    {"ProductObject", "Change Log,WPUrl,<VELTRONA_DESKTOP>,<VELTRONA_CHANGES>,URL=https://example.invalid/changes;", 5,
     object_setup_string, {"OBJECTID=<VELTRONA_CHANGES>;URL=https://example.invalid/changes;"}},
    // Edge cases.
    {"TrailingCommaAddsAnEmptyRecord", "F,,<WP_DESKTOP>,<F>,OPEN=NO;,", 5, folder_setup_string,
     {";OBJECTID=<F>;OPEN=NO;", ""}},
    {"ShortLastRecord", "P,x.exe", 6, program_setup_string, {"EXENAME=x.exe"}},
    {"FolderWithIconAndWithoutId", "F,f.ico,<WP_DESKTOP>,,OPEN=NO;", 5, folder_setup_string,
     {"ICONFILE=f.ico;OPEN=NO;"}},
    {"ObjectSetupWithoutId", "U,WPUrl,<WP_DESKTOP>,,URL=x;", 5, object_setup_string, {"URL=x;"}},
    {"ObjectIdWithoutSetup", "U,WPUrl,<WP_DESKTOP>,<U>,", 5, object_setup_string, {"OBJECTID=<U>"}},
    {"ShadowWithoutId", "S,C:\\x.txt,<WP_DESKTOP>", 4, shadow_setup_string, {"SHADOWID=C:\\x.txt;"}},
    {"ProgramWithEmptyExecutable", "P,,i.ico,<WP_DESKTOP>,<P>", 6, program_setup_string,
     {"EXENAME=;ICONFILE=i.ico;OBJECTID=<P>"}},
    {"CommaInDestinationShiftsParts", "readme,%USERPATH%\\readme.txt,<WP_DESKTOP>,<R>", 4, shadow_setup_string,
     {"SHADOWID=C:\\Q;OBJECTID=<WP_DESKTOP>;", "SHADOWID=;"}},
};

// These cases only build strings, so they reset the shared state and set user_path without a
// sandbox or log file.
class SetupStringCases : public ::testing::TestWithParam<SetupCase> {
 protected:
  void SetUp() override {
    reset_shared_state();
    const SetupCase& c = GetParam();
    // Worked example for the last row: with "C:\Q,R", the field becomes
    // "readme,C:\Q,R\readme.txt,<WP_DESKTOP>,<R>", which has six parts. The first four-part record
    // is readme, C:\Q, R\readme.txt, <WP_DESKTOP>, which gives SHADOWID=C:\Q and
    // OBJECTID=<WP_DESKTOP>. The leftover <R> forms a record with no target, so its string is
    // SHADOWID=;.
    strcpy(user_path, strcmp(c.name, "CommaInDestinationShiftsParts") == 0 ? "C:\\Q,R" : "C:\\QRX");
  }
};

// Whole vectors are compared, so a wrong record count fails just as a wrong string does.
TEST_P(SetupStringCases, ExactSetupStrings) { EXPECT_EQ(setups_of(GetParam()), GetParam().setups); }

// Each instance is named after its row, so a failure points at the row.
INSTANTIATE_TEST_SUITE_P(Records, SetupStringCases, ::testing::ValuesIn(SETUP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Adds the destination C:\QRX to drive C's folder and places readme.txt in it, so the readme
// shadow has a real target.
class WorkplaceObjectsTest : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    strcpy(user_path, "C:\\QRX");
    // The directory must exist before write_file opens a file inside it.
    mkdir((machine_.root() + "/C/QRX").c_str(), 0755);
    write_file(machine_.root() + "/C/QRX/readme.txt", "read me\n");
  }
  // Objects end up as files below C/DESKTOP, named after the titles of their records.
  std::string desktop(const std::string& rel) { return machine_.root() + "/C/DESKTOP/" + rel; }
};

// Same records as the Product rows of SETUP_CASES, but the object's URL differs.
void set_product_fields() {
  set_field(FIELD_FOLDER_RECORDS,
            "Veltrona^Brightline 7.0,,<WP_DESKTOP>,<VELTRONA_DESKTOP>,ICONVIEWPOS=16 44 56 23;ALWAYSSORT=YES;OPEN=NO;"
            "DISABLETOOLBAR=1;");
  set_field(FIELD_PROGRAM_RECORDS,
            "Configuration^Program,%USERPATH%\\VXCTRL.EXE,,<VELTRONA_DESKTOP>,<VELTRONA_VXCTRL>,,"
            "Hardware^Report,cmd.exe,,<VELTRONA_DESKTOP>,<VELTRONA_VXREPORT>,STARTUPDIR=%USERPATH%;PARAMETERS=/c "
            "(VXREPORT.EXE > vxreport.out & start /f e.exe vxreport.out);");
  set_field(FIELD_SHADOW_RECORDS,
            "System,<WP_SYSTEM>,<VELTRONA_DESKTOP>,<VELTRONA_SYSTEM>,readme.txt,%USERPATH%\\readme.txt,"
            "<VELTRONA_DESKTOP>,<VELTRONA_README>");
  set_field(FIELD_OBJECT_RECORDS, "Change Log,WPUrl,<VELTRONA_DESKTOP>,<VELTRONA_CHANGES>,URL=https://example.invalid/;");
}

// There is one log line per record, in order: folders, programs, shadows, objects. Each line is
// the tag, a comma, then the record with %USERPATH% replaced, ending in CRLF. Records keep their
// trailing empty part, as the first program line shows.
TEST_F(WorkplaceObjectsTest, ProductRecordsCreateObjectsAndLogInOrder) {
  set_product_fields();
  create_workplace_objects();
  EXPECT_EQ(log_text(),
            "<WPSFolderAdd>,Veltrona^Brightline 7.0,,<WP_DESKTOP>,<VELTRONA_DESKTOP>,ICONVIEWPOS=16 44 56 23;"
            "ALWAYSSORT=YES;OPEN=NO;DISABLETOOLBAR=1;\r\n"
            "<WPSProgramAdd>,Configuration^Program,C:\\QRX\\VXCTRL.EXE,,<VELTRONA_DESKTOP>,<VELTRONA_VXCTRL>,\r\n"
            "<WPSProgramAdd>,Hardware^Report,cmd.exe,,<VELTRONA_DESKTOP>,<VELTRONA_VXREPORT>,STARTUPDIR=C:\\QRX;"
            "PARAMETERS=/c (VXREPORT.EXE > vxreport.out & start /f e.exe vxreport.out);\r\n"
            "<WPSShadowAdd>,System,<WP_SYSTEM>,<VELTRONA_DESKTOP>,<VELTRONA_SYSTEM>\r\n"
            "<WPSShadowAdd>,readme.txt,C:\\QRX\\readme.txt,<VELTRONA_DESKTOP>,<VELTRONA_README>\r\n"
            "<WPSObjectAdd>,Change Log,WPUrl,<VELTRONA_DESKTOP>,<VELTRONA_CHANGES>,URL=https://example.invalid/;\r\n");
  // The title "Veltrona^Brightline 7.0" becomes the directory "Veltrona Brightline 7.0", with ^
  // turned into a blank. Every other record places itself in <VELTRONA_DESKTOP>, so all five files
  // are expected inside it.
  const std::string folder = desktop("Veltrona Brightline 7.0/");
  for (const char* file : {"Configuration Program.desktop", "Hardware Report.desktop", "System.desktop",
                           "readme.txt.desktop", "Change Log.desktop"})
    EXPECT_EQ(access((folder + file).c_str(), F_OK), 0) << file;
}

// A rerun with the same object IDs must reuse the existing objects. Copies named with a " 2"
// suffix must not appear.
TEST_F(WorkplaceObjectsTest, SecondInstallationUpdatesInsteadOfDuplicating) {
  set_product_fields();
  create_workplace_objects();
  create_workplace_objects();
  EXPECT_EQ(access(desktop("Veltrona Brightline 7.0 2").c_str(), F_OK), -1);
  EXPECT_EQ(access(desktop("Veltrona Brightline 7.0/Hardware Report 2.desktop").c_str(), F_OK), -1);
}

// Only the shadow field is set, so the folder, program and object fields add no log lines.
TEST_F(WorkplaceObjectsTest, EmptyFieldsCreateAndLogNothing) {
  set_field(FIELD_SHADOW_RECORDS, "readme.txt,%USERPATH%\\readme.txt,<WP_DESKTOP>,<R>");
  create_workplace_objects();
  EXPECT_EQ(log_text(), "<WPSShadowAdd>,readme.txt,C:\\QRX\\readme.txt,<WP_DESKTOP>,<R>\r\n");
}

// The ",," at the end of the folder field leaves a second, all-empty record, which is logged as
// five empty parts. The object with no class name is still logged, but no .desktop file is
// expected for it. Folder F itself is created.
TEST_F(WorkplaceObjectsTest, RecordsThatCreateNothingAreLoggedAll) {
  // An empty trailing record and an object without class name.
  set_field(FIELD_FOLDER_RECORDS, "F,,<WP_DESKTOP>,<F>,,");
  set_field(FIELD_OBJECT_RECORDS, "Nothing,,<WP_DESKTOP>,<N>,");
  create_workplace_objects();
  EXPECT_EQ(log_text(),
            "<WPSFolderAdd>,F,,<WP_DESKTOP>,<F>,\r\n<WPSFolderAdd>,,,,,\r\n<WPSObjectAdd>,Nothing,,<WP_DESKTOP>,<N>,\r\n");
  EXPECT_EQ(access(desktop("F").c_str(), F_OK), 0);
  EXPECT_EQ(access(desktop("Nothing.desktop").c_str(), F_OK), -1);
}

}  // namespace
