// CONFIG.SYS editing: the resulting file and the install-log lines for the
// header fields 10, 8 and 9, and the cases where the file stays untouched.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/resource.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config_sys.h"
#include "install_header.h"
#include "message_box.h"
#include "os2cp.h"
#include "state.h"
#include "system_test.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// record_box has no object to write into, so the boxes live at file level; SetUp clears them for
// each test.
std::vector<std::string> boxes;
void record_box(int kind, const char* text) {
  // The prefix separates error boxes from every other kind, which all show as "message: ".
  boxes.push_back((kind == MESSAGE_BOX_ERROR ? "error: " : "message: ") + std::string(text));
}

class ConfigSysTest : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    boxes.clear();
    set_message_box_display(record_box);
  }
  void TearDown() override {
    // Detached before the base TearDown, so no later box lands in this file's list.
    set_message_box_display(nullptr);
    SystemTest::TearDown();
  }
  // Boot drive letter as the start-up fix-up writes it.
  void boot_from(char letter) {
    // Only the first character of each is the drive letter; boot_from('D') changes it in both.
    boot_drive_letter[0] = letter;
    config_sys_path[0] = letter;
  }
  // Built from the root and the letter directly, which matches the folder that drive() maps for
  // that letter.
  std::string config_host() { return machine_.root() + "/" + boot_drive_letter[0] + "/CONFIG.SYS"; }
};

// One edit: the boot drive, CONFIG.SYS before, the three header fields as set_field takes them,
// and the file and log lines expected after.
struct EditCase {
  const char* name;
  char boot;
  std::string before;
  const char* lines;        // field 10
  const char* set_entries;  // field 8
  const char* path_entries; // field 9
  std::string after;
  std::string log;
};

// Cases show by name in test output.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// 10004 characters, longer than 8195, to show a line is never split.
const std::string LONG_LINE = "REM " + std::string(10000, 'x');

// As the cases show, field 10 lines are comma-separated, an empty part removing blank lines and
// adding one, and a line already present is removed and added at the end; field 8 groups are
// name,value,mode, where mode 1 replaces an existing SET (REM SET included), mode 0 or no mode
// keeps it, and a group without a value is ignored; field 9 adds name,entry unless the entry is
// already present case-insensitively, appending a ';'.
const EditCase EDIT_CASES[] = {
    {"ProductLineOnBootDriveC", 'C', "FILES=20\r\nBUFFERS=90\r\n", "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS", "", "",
     "FILES=20\r\nBUFFERS=90\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"},
    {"ProductLineOnBootDriveD", 'D', "FILES=20\r\n", "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS", "", "",
     "FILES=20\r\nDEVICE=D:\\OS2\\QRXHELP.SYS\r\n", "<CFAddLine>,D:\\CONFIG.SYS,DEVICE=D:\\OS2\\QRXHELP.SYS\r\n"},
    {"LinePresentOnceMovesToTheEnd", 'C', "A\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\nB\r\n",
     "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS", "", "", "A\r\nB\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\n",
     "<CFRemLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"
     "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"},
    {"LinePresentTwiceInOtherCaseLeavesOneCopy", 'C',
     "device=c:\\os2\\qrxhelp.sys\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\nA\r\n", "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS", "",
     "", "A\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\n",
     "<CFRemLine>,C:\\CONFIG.SYS,device=c:\\os2\\qrxhelp.sys\r\n"
     "<CFRemLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"
     "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"},
    {"LineDifferingInBlanksIsAnotherLine", 'C', "DEVICE = C:\\OS2\\QRXHELP.SYS\r\n",
     "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS", "", "",
     "DEVICE = C:\\OS2\\QRXHELP.SYS\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"},
    {"LastLineWithoutTerminatorIsKept", 'C', "A\r\nB", "NEW", "", "", "A\r\nB\r\nNEW\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,NEW\r\n"},
    {"EmptyPartRemovesEmptyLinesAndAddsOne", 'C', "A\r\n\r\nB\r\n\r\n", "X,,Y", "", "", "A\r\nB\r\nX\r\n\r\nY\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,X\r\n<CFRemLine>,C:\\CONFIG.SYS,\r\n<CFRemLine>,C:\\CONFIG.SYS,\r\n"
     "<CFAddLine>,C:\\CONFIG.SYS,\r\n<CFAddLine>,C:\\CONFIG.SYS,Y\r\n"},
    {"SetMode1ReplacesLowerCaseStatement", 'C', "set qrxmode=old\r\n", "", "QrxMode,%BOOTDRIVE%:\\QRX,1", "",
     "SET QrxMode=C:\\QRX\r\n",
     "<CFRemLine>,C:\\CONFIG.SYS,set qrxmode=old\r\n<CFAddLine>,C:\\CONFIG.SYS,SET QrxMode=C:\\QRX\r\n"},
    {"SetMode0KeepsExistingStatement", 'C', "SET QRXMODE=old\r\n", "", "QRXMODE,new,0", "", "SET QRXMODE=old\r\n", ""},
    {"RemSetCountsAsTheStatement", 'C', "REM SET QRXMODE=old\r\n", "", "QRXMODE,new,0", "", "REM SET QRXMODE=old\r\n",
     ""},
    {"SetWithBlanksAroundTheEqualsSignMatches", 'C', "SET  QRXMODE = old\r\n", "", "QRXMODE,new,1", "",
     "SET QRXMODE=new\r\n",
     "<CFRemLine>,C:\\CONFIG.SYS,SET  QRXMODE = old\r\n<CFAddLine>,C:\\CONFIG.SYS,SET QRXMODE=new\r\n"},
    {"MissingSetStatementIsAppendedInEitherMode", 'C', "A\r\n", "", "ONE,1,0,TWO,2,1", "",
     "A\r\nSET ONE=1\r\nSET TWO=2\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,SET ONE=1\r\n<CFAddLine>,C:\\CONFIG.SYS,SET TWO=2\r\n"},
    {"LastSetGroupWithoutModeKeeps", 'C', "SET QRXMODE=old\r\n", "", "QRXMODE,new", "", "SET QRXMODE=old\r\n", ""},
    {"LastSetGroupWithoutValueIsIgnored", 'C', "A\r\n", "", "ONE,1,1,TWO", "", "A\r\nSET ONE=1\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,SET ONE=1\r\n"},
    {"PathEntryPresentAsSubstringChangesNothing", 'C', "LIBPATH=.;C:\\OS2\\DLL;C:\\QRX\\DLL;\r\n", "", "",
     "LIBPATH,c:\\qrx", "LIBPATH=.;C:\\OS2\\DLL;C:\\QRX\\DLL;\r\n", ""},
    {"PathStatementWithoutSemicolonGetsOne", 'C', "libpath = .;C:\\OS2\\DLL\r\n", "", "", "LIBPATH,%BOOTDRIVE%:\\QRX\\DLL",
     "libpath = .;C:\\OS2\\DLL;C:\\QRX\\DLL;\r\n",
     "<CFRemLine>,C:\\CONFIG.SYS,libpath = .;C:\\OS2\\DLL\r\n"
     "<CFAddLine>,C:\\CONFIG.SYS,libpath = .;C:\\OS2\\DLL;C:\\QRX\\DLL;\r\n"},
    {"MissingPathStatementIsAppended", 'C', "A\r\n", "", "", "HELP,C:\\QRX\\HELP", "A\r\nHELP=C:\\QRX\\HELP;\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,HELP=C:\\QRX\\HELP;\r\n"},
    {"PathNameWithBlankIsAlwaysAppended", 'C', "MY PATH=X;\r\n", "", "", "MY PATH,Y", "MY PATH=X;\r\nMY PATH=Y;\r\n",
     "<CFAddLine>,C:\\CONFIG.SYS,MY PATH=Y;\r\n"},
    {"EmptyFieldsChangeNothing", 'C', "A\r\nB\r\n", "", "", "", "A\r\nB\r\n", ""},
    {"LineLongerThan8195CharactersStaysOneLine", 'C', LONG_LINE + "\r\nB\r\n", "", "", "", LONG_LINE + "\r\nB\r\n", ""},
    {"EndOfFileByteStaysLast", 'C', "A\r\nB\r\n\x1A", "NEW", "", "", "A\r\nB\r\nNEW\r\n\x1A",
     "<CFAddLine>,C:\\CONFIG.SYS,NEW\r\n"},
    {"EndOfFileByteRightAfterTheLastLine", 'C', "A\r\nB\x1A", "NEW", "", "", "A\r\nB\r\nNEW\r\n\x1A",
     "<CFAddLine>,C:\\CONFIG.SYS,NEW\r\n"},
    {"TextAfterLoneCarriageReturnIsKept", 'C', "REM one\rtwo\r\nB\n", "", "", "", "REM one\rtwo\r\nB\r\n", ""},
};

class ConfigEditCases : public ConfigSysTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ConfigEditCases, ResultingFileAndLog) {
  const EditCase& c = GetParam();
  // The boot drive needs its own folder when it is not C:.
  if (c.boot != 'C') machine_.drive(c.boot);
  // The environment and the layer are reset before the globals are pointed at the same letter.
  setenv("OS2_BOOT_DRIVE", std::string(1, c.boot).c_str(), 1);
  os2_cp_reset();
  boot_from(c.boot);
  write_file(config_host(), c.before);
  set_field(FIELD_CONFIG_LINES, c.lines);
  set_field(FIELD_SET_ENTRIES, c.set_entries);
  set_field(FIELD_PATH_ENTRIES, c.path_entries);

  EXPECT_EQ(apply_config_changes(), 0);
  EXPECT_EQ(read_file(config_host()), c.after);
  EXPECT_EQ(log_text(), c.log);
  // A leftover CONFIG.SYS.new would mean the new contents were never moved into place.
  EXPECT_EQ(access((config_host() + ".new").c_str(), F_OK), -1) << "no file left beside CONFIG.SYS";
}

// Each case runs under its own name, as PrintTo shows it in messages.
INSTANTIATE_TEST_SUITE_P(Fields, ConfigEditCases, ::testing::ValuesIn(EDIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The second run finds the line already at the end, takes it out and adds it again, so only one
// copy remains.
TEST_F(ConfigSysTest, RunningTwiceLeavesOneCopy) {
  write_file(config_host(), "A\r\n");
  set_field(FIELD_CONFIG_LINES, "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS");
  ASSERT_EQ(apply_config_changes(), 0);
  ASSERT_EQ(apply_config_changes(), 0);
  EXPECT_EQ(read_file(config_host()), "A\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\n");
}

// A CONFIG.SYS that cannot be read or replaced stays as it was, the log
// records no edit, and one box names the file, the reason and the lines to
// add by hand.
TEST_F(ConfigSysTest, FileThatCannotBeChangedIsToldWithTheLinesToAdd) {
  struct Case {
    const char* label;
    const char* reason;
    std::function<void(const std::string& host)> make;
  };
  // Each case makes the path unusable in its own way, and the box must name that reason.
  const Case cases[] = {
      {"missing", "the file does not exist", [](const std::string&) {}},
      {"read-only", "the file is read-only",
       [](const std::string& host) {
         write_file(host, "A\r\nSET QRXMODE=old\r\n");
         chmod(host.c_str(), 0444);
       }},
      {"a folder", "it is a folder, not a file", [](const std::string& host) { mkdir(host.c_str(), 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string host = config_host();
    c.make(host);
    // Contents are compared only when the path is a readable file; a missing file or a folder
    // gives "", which skips the comparison below.
    const std::string before = access(host.c_str(), F_OK) == 0 && !std::filesystem::is_directory(host)
                                   ? read_file(host)
                                   : "";
    boxes.clear();
    set_field(FIELD_CONFIG_LINES, "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS");
    set_field(FIELD_SET_ENTRIES, "QRXMODE,new,1");
    EXPECT_EQ(apply_config_changes(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    // The box lists the lines with %BOOTDRIVE% resolved and the SET group written as a statement,
    // separated by "\n", not CR LF.
    EXPECT_EQ(boxes[0], std::string("message: C:\\CONFIG.SYS could not be changed: ") + c.reason +
                            ".\n\nThe installation goes on without this change. Add these lines to "
                            "C:\\CONFIG.SYS by hand, then restart the computer:\n\n"
                            "DEVICE=C:\\OS2\\QRXHELP.SYS\nSET QRXMODE=new\n");
    if (!before.empty()) {
      EXPECT_EQ(read_file(host), before);
    }
    EXPECT_EQ(access((host + ".new").c_str(), F_OK), -1);
    EXPECT_EQ(log_text(), "");
    // Writable again first, so remove_all can clear the path before the next case.
    chmod(host.c_str(), 0644);
    std::filesystem::remove_all(host);
  }
}

// Nothing is lost when the file holds every line already: no box.
TEST_F(ConfigSysTest, ReadOnlyFileHoldingTheLinesAlreadyGivesNoBox) {
  write_file(config_host(), "DEVICE=C:\\OS2\\QRXHELP.SYS\r\nA\r\n");
  chmod(config_host().c_str(), 0444);
  set_field(FIELD_CONFIG_LINES, "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS");
  // 1 reports the file unchanged, yet with every line already there, nothing needs adding by hand.
  EXPECT_EQ(apply_config_changes(), 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(log_text(), "");
  chmod(config_host().c_str(), 0644);
}

// The write runs in a child whose file-size limit makes it fail for real
// halfway through the new contents.
TEST_F(ConfigSysTest, FailedWriteLeavesTheOldFileIntact) {
  // The old contents stay under the 4096-byte limit; the new ones, with 6000 more bytes, cannot.
  const std::string old_contents = "REM old\r\n" + std::string(3000, 'o') + "\r\n";
  write_file(config_host(), old_contents);
  set_field(FIELD_CONFIG_LINES, ("REM " + std::string(6000, 'n')).c_str());
  // Flushing first keeps buffered output from being written a second time by the child.
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes the oversized write fail with "File too large" instead of ending the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = apply_config_changes();
    // The box told why; the log recorded no edit.
    _exit(result == 1 && boxes.size() == 1 && boxes[0].find(": File too large.") != std::string::npos &&
                  log_text().empty()
              ? 1
              : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The parent checks that the failed write left the old file and no .new file.
  EXPECT_EQ(read_file(config_host()), old_contents);
  EXPECT_EQ(access((config_host() + ".new").c_str(), F_OK), -1);
}

TEST_F(ConfigSysTest, TableHasNoLineLimit) {
  std::string before;
  // 9000 lines, each "REM <n>" with CR LF, so the whole file must be read and written however long
  // it is.
  for (int i = 0; i < 9000; ++i) before += "REM " + std::to_string(i) + "\r\n";
  write_file(config_host(), before);
  set_field(FIELD_CONFIG_LINES, "LAST");
  ASSERT_EQ(apply_config_changes(), 0);
  EXPECT_EQ(read_file(config_host()), before + "LAST\r\n");
}

}  // namespace
