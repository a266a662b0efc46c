// WinCreateObject: the object store on the boot drive, locations, object ids
// and the .desktop files written for programs, shadows and URL objects.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

#include <cstdlib>

#include "desktop_exec_parser.h"
#include "os2.h"
#include "run_program.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// Each test gets a new fixture, and with it a new TestMachine, so objects and ids from one test
// never reach the next. SetUp also adds C:\QRX with readme.txt, which serves as an existing
// directory location and as a file that is not one.
class CreateObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // WinCreateObject takes the launcher path for program objects from this variable;
    // ProgramObjectRunsThroughTheLauncher expects it as the first Exec argument.
    setenv("OS2_LAUNCHER", "/opt/kx/os2-launch", 1);
    mkdir((machine_.root() + "/C/QRX").c_str(), 0755);
    write_file(machine_.root() + "/C/QRX/readme.txt", "read me\n");
  }
  // Host path below C:\DESKTOP on the machine's drive C. An empty rel gives the desktop folder
  // itself, as PredefinedObjectsExist uses it.
  std::string desktop(const std::string& rel) { return machine_.root() + "/C/DESKTOP/" + rel; }
  // Returns each key=value line of the written file with its value as written, still escaped.
  // Callers run Name and Exec through unescape_desktop_value before comparing.
  std::map<std::string, std::string> entry(const std::string& host) {
    return read_desktop_entry(read_file(host));
  }
  // The expected Exec line in ProgramObjectRunsThroughTheLauncher shows this machine mapping drive
  // C to root()/C, with C as the boot drive.
  TestMachine machine_{'C', "C"};
};

// F_OK tests presence only, so a file and a directory both count.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// After one WinCreateObject call, the predefined folders must exist as host directories below the
// desktop folder.
TEST_F(CreateObjectTest, PredefinedObjectsExist) {
  EXPECT_NE(WinCreateObject("WPFolder", "Mine", "OBJECTID=<MINE>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), 0u);
  struct stat st;
  for (const char* folder : {"", "OS!2 System", "OS!2 System/System Setup", "Programs"})
    EXPECT_TRUE(stat(desktop(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << folder;
  // Each id is passed as the location, and creation succeeds only in an existing folder (see
  // LocationCases), so a nonzero handle shows that the id names a folder. id + 1 drops the leading
  // '<' to form a title.
  for (const char* id : {"<WP_OS2SYS>", "<WP_CONFIG>", "<WP_PROGRAMSFOLDER>", "<WP_START>"})
    EXPECT_NE(WinCreateObject("WPFolder", id + 1, "", id, CO_UPDATEIFEXISTS), 0u) << id;
  // <WP_SYSTEM> is stored as a .desktop file, not a directory, which is why it fails as a location
  // in IdOfANonFolder.
  EXPECT_TRUE(exists(desktop("OS!2 System/System Setup/System.desktop")));
}

// One location tried by LocationCases: name labels the instance, and created says whether a handle
// must come back.
struct LocationCase {
  const char* name;
  const char* location;
  bool created;
};

// Cases show by name in test output.
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

// A location is an object id or a drive path. Path matching ignores case and a trailing backslash.
// Unknown ids, missing paths, files, non-folder objects and the empty string are all refused.
const LocationCase LOCATION_CASES[] = {
    {"DesktopId", "<WP_DESKTOP>", true},
    {"DirectoryPath", "C:\\QRX", true},
    {"DirectoryPathOtherCase", "c:\\qrx\\", true},
    {"UnknownId", "<NO_SUCH_FOLDER>", false},
    {"MissingDirectory", "C:\\NOWHERE", false},
    {"FileInsteadOfDirectory", "C:\\QRX\\readme.txt", false},
    {"IdOfANonFolder", "<WP_SYSTEM>", false},
    {"Empty", "", false},
};

class LocationCases : public CreateObjectTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(LocationCases, FolderIsCreatedOnlyInAnExistingFolder) {
  // Every case uses the same OBJECTID. Each runs on its own fresh machine, so no case updates an
  // object left by another.
  HOBJECT handle = WinCreateObject("WPFolder", "Placed", "OBJECTID=<PLACED>", GetParam().location, CO_UPDATEIFEXISTS);
  EXPECT_EQ(handle != 0, GetParam().created);
}

// The lambda names each instance after its case, e.g.
// Locations/LocationCases.FolderIsCreatedOnlyInAnExistingFolder/UnknownId.
INSTANTIATE_TEST_SUITE_P(Locations, LocationCases, ::testing::ValuesIn(LOCATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreateObjectTest, FolderCreatedEarlierIsALocationLater) {
  // A setup string with leading and trailing semicolons is accepted. The '^' in the title becomes
  // a blank in the host folder name checked next.
  ASSERT_NE(WinCreateObject("WPFolder", "Veltrona^Brightline 7.0", ";OBJECTID=<VELTRONA_DESKTOP>;OPEN=NO;",
                            "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
            0u);
  EXPECT_TRUE(exists(desktop("Veltrona Brightline 7.0")));
  // The store is read anew by every call: the id persists.
  EXPECT_NE(WinCreateObject("WPUrl", "Change Log", "OBJECTID=<CL>;URL=https://example.invalid/;",
                            "<VELTRONA_DESKTOP>", CO_UPDATEIFEXISTS),
            0u);
  // A WPUrl object is written as a Link entry, with the URL setup value stored unchanged under
  // URL.
  auto keys = entry(desktop("Veltrona Brightline 7.0/Change Log.desktop"));
  EXPECT_EQ(keys["Type"], "Link");
  EXPECT_EQ(keys["URL"], "https://example.invalid/");
}

TEST_F(CreateObjectTest, ProgramObjectRunsThroughTheLauncher) {
  const char* setup =
      "EXENAME=cmd.exe;OBJECTID=<VELTRONA_VXREPORT>;STARTUPDIR=C:\\QRX;PARAMETERS=/c (VXREPORT.EXE > vxreport.out & "
      "start /f e.exe vxreport.out);";
  // The title's '^' becomes a line break in Name, stored escaped as \n (see
  // CaretInTitleIsALineBreak).
  ASSERT_NE(WinCreateObject("WPProgram", "Hardware^Report", setup, "<WP_DESKTOP>", CO_UPDATEIFEXISTS), 0u);
  const std::string file = desktop("Hardware Report.desktop");
  auto keys = entry(file);
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(unescape_desktop_value(keys["Name"]), "Hardware\nReport");
  // The launcher comes first. Then come the drive mapping, the boot drive and the startup
  // directory at creation time. After "--" come the program and PARAMETERS, kept whole as one
  // argument.
  const std::vector<std::string> expected = {"/opt/kx/os2-launch",
                                             "--drive",
                                             "C=" + machine_.root() + "/C",
                                             "--boot",
                                             "C",
                                             "--dir",
                                             "C:\\QRX",
                                             "--",
                                             "cmd.exe",
                                             "/c (VXREPORT.EXE > vxreport.out & start /f e.exe vxreport.out)"};
  // The value is unescaped first and then split by the Exec quoting rules, in the order a desktop
  // reads it.
  EXPECT_EQ(split_exec(unescape_desktop_value(keys["Exec"])), expected);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Only the owner's execute bit is checked.
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "desktops start only executable launchers";
}

TEST_F(CreateObjectTest, ShadowLinksToItsTarget) {
  // A shadow of an object id links to that object's .desktop file. A shadow of a drive path links
  // to the host file.
  EXPECT_NE(WinCreateObject("WPShadow", "System", "SHADOWID=<WP_SYSTEM>;OBJECTID=<S1>;", "<WP_DESKTOP>", 2), 0u);
  EXPECT_NE(WinCreateObject("WPShadow", "readme.txt", "SHADOWID=C:\\QRX\\readme.txt;", "<WP_DESKTOP>", 2), 0u);
  // The file URL percent-encodes '!' and blanks in the path, as FileUrlEncodesBlanksAndSymbols
  // shows.
  EXPECT_EQ(entry(desktop("System.desktop"))["URL"],
            "file://" + machine_.root() + "/C/DESKTOP/OS%212%20System/System%20Setup/System.desktop");
  EXPECT_EQ(entry(desktop("readme.txt.desktop"))["URL"], "file://" + machine_.root() + "/C/QRX/readme.txt");
  // A shadow whose target is missing, whether a path or an id, is not created.
  EXPECT_EQ(WinCreateObject("WPShadow", "Gone", "SHADOWID=C:\\QRX\\gone.txt;", "<WP_DESKTOP>", 2), 0u);
  EXPECT_EQ(WinCreateObject("WPShadow", "Gone", "SHADOWID=<NO_SUCH>;", "<WP_DESKTOP>", 2), 0u);
}

TEST_F(CreateObjectTest, UpdateIfExistsChangesTheObjectInPlace) {
  HOBJECT first = WinCreateObject("WPProgram", "Tool", "EXENAME=C:\\QRX\\OLD.EXE;OBJECTID=<TOOL>", "<WP_DESKTOP>",
                                  CO_UPDATEIFEXISTS);
  ASSERT_NE(first, 0u);
  // Another location and title: the object stays where it is.
  HOBJECT second = WinCreateObject("WPProgram", "Tool^New", "EXENAME=C:\\QRX\\NEW.EXE;OBJECTID=<TOOL>", "C:\\QRX",
                                   CO_UPDATEIFEXISTS);
  // CO_UPDATEIFEXISTS with a known OBJECTID returns the same handle and rewrites the existing
  // file. Title and program change, but the new location is ignored.
  EXPECT_EQ(second, first);
  auto keys = entry(desktop("Tool.desktop"));
  EXPECT_EQ(unescape_desktop_value(keys["Name"]), "Tool\nNew");
  EXPECT_NE(keys["Exec"].find("NEW.EXE"), std::string::npos);
  EXPECT_EQ(keys["Exec"].find("OLD.EXE"), std::string::npos);
  // The object is neither moved to C:\QRX nor written again as a numbered second file.
  EXPECT_FALSE(exists(machine_.root() + "/C/QRX/Tool.desktop"));
  EXPECT_FALSE(exists(desktop("Tool 2.desktop")));
}

TEST_F(CreateObjectTest, FailAndReplaceIfExists) {
  HOBJECT first = WinCreateObject("WPUrl", "Site", "OBJECTID=<SITE>;URL=https://one.invalid/", "<WP_DESKTOP>", 2);
  ASSERT_NE(first, 0u);
  // CO_FAILIFEXISTS returns 0 for an id already in the store and leaves the first object as it
  // was.
  EXPECT_EQ(WinCreateObject("WPUrl", "Site", "OBJECTID=<SITE>;URL=https://two.invalid/", "<WP_DESKTOP>",
                            CO_FAILIFEXISTS),
            0u);
  // CO_REPLACEIFEXISTS removes the old object and creates a new one at the new location with a new
  // handle, unlike CO_UPDATEIFEXISTS.
  HOBJECT replaced =
      WinCreateObject("WPUrl", "Site", "OBJECTID=<SITE>;URL=https://three.invalid/", "C:\\QRX", CO_REPLACEIFEXISTS);
  EXPECT_NE(replaced, 0u);
  EXPECT_NE(replaced, first);
  EXPECT_FALSE(exists(desktop("Site.desktop")));
  EXPECT_EQ(entry(machine_.root() + "/C/QRX/Site.desktop")["URL"], "https://three.invalid/");
}

TEST_F(CreateObjectTest, ObjectsWithoutIdNeverOverwriteEachOther) {
  // Without OBJECTID nothing ties the second call to the first. A clashing title therefore gets "
  // 2" added to its file name, and the first file stays.
  EXPECT_NE(WinCreateObject("WPUrl", "Same", "URL=https://a.invalid/", "<WP_DESKTOP>", 2), 0u);
  EXPECT_NE(WinCreateObject("WPUrl", "Same", "URL=https://b.invalid/", "<WP_DESKTOP>", 2), 0u);
  EXPECT_EQ(entry(desktop("Same.desktop"))["URL"], "https://a.invalid/");
  EXPECT_EQ(entry(desktop("Same 2.desktop"))["URL"], "https://b.invalid/");
}

TEST_F(CreateObjectTest, UnknownClassOrMissingUrlCreatesNothing) {
  EXPECT_EQ(WinCreateObject("WPNoSuchClass", "X", "", "<WP_DESKTOP>", 2), 0u);
  // A WPUrl without URL is refused, and no file is left behind.
  EXPECT_EQ(WinCreateObject("WPUrl", "No URL", "OBJECTID=<NOURL>", "<WP_DESKTOP>", 2), 0u);
  EXPECT_FALSE(exists(desktop("No URL.desktop")));
}

// Every kind of file the store writes must be accepted by the freedesktop
// validator, whatever the setup strings hold.
TEST_F(CreateObjectTest, DesktopFilesPassTheValidator) {
  // The test is skipped, not failed, when the host lacks the validator tool.
  if (run_shell("command -v desktop-file-validate").exit_code != 0)
    GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
  // The PARAMETERS value holds quotes, backquotes, '$', '%', a backslash, a tab and a newline,
  // each of which needs escaping in Exec.
  ASSERT_NE(WinCreateObject("WPProgram", "Hardware^Report",
                            "EXENAME=cmd.exe;STARTUPDIR=C:\\QRX;PARAMETERS=/c (VXREPORT.EXE > vxreport.out & start /f "
                            "e.exe vxreport.out) \"q\" `x` $y 5% \\z\ttab\nline",
                            "<WP_DESKTOP>", 2),
            0u);
  // This object has a title in code page 850 bytes and an ICONFILE that names a text file.
  ASSERT_NE(WinCreateObject("WPProgram", "Gr\x81\xE1" "e", "EXENAME=C:\\QRX\\VXCTRL.EXE;ICONFILE=C:\\QRX\\readme.txt",
                            "<WP_DESKTOP>", 2),
            0u);
  ASSERT_NE(WinCreateObject("WPShadow", "System", "SHADOWID=<WP_SYSTEM>;", "<WP_DESKTOP>", 2), 0u);
  ASSERT_NE(WinCreateObject("WPUrl", "Change Log", "URL=https://example.invalid/a b;", "<WP_DESKTOP>", 2), 0u);
  // The code page 850 title names a UTF-8 file on the host.
  for (const char* file : {"Hardware Report.desktop", "Gr\xC3\xBC\xC3\x9F" "e.desktop", "System.desktop", "Change Log.desktop",
                           "OS!2 System/System Setup/System.desktop"}) {
    const ProgramRun run = run_shell("desktop-file-validate " + shell_quoted(desktop(file)));
    EXPECT_EQ(run.exit_code, 0) << file << ": " << run.output;
    // Exit code 0 alone does not pass; the validator must also print nothing.
    EXPECT_EQ(run.output, "") << file;
  }
}

}  // namespace
