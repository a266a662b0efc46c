/*
 * Tests the install log. open_install_log appends to C:\OS2\INSTALL\KXINST.LOG, write_log_line
 * adds lines, and end_install_log closes it, putting <Removed> before <End> when given 1.
 * remove_installed_files_of reads the log back and deletes the files named by <FileInst> lines of
 * the last section whose header and <Version> line contain the given name and version. Each test
 * sets the log's contents on a fresh TestMachine first.
 */
#include "install_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive_view.h"
#include "installer_state.h"
#include "state.h"
#include "test_machine.h"

namespace {
const char LOG[] = "C:\\OS2\\INSTALL\\KXINST.LOG";

class InstallLogTest : public ::testing::Test {
 protected:
  // Writes the given log text, then runs the removal for the one name and version that every
  // removal test matches against.
  void remove(const std::string& log) {
    machine.write(LOG, log);
    remove_installed_files_of("Veltrona Brightline", "7.0");
  }
  TestMachine machine;
  InstallerState state;
};

TEST_F(InstallLogTest, SectionsAreAppendedWithCrLfAndEndedOnce) {
  machine.write(LOG, "[Older]\r\n<Version>,1\r\n<Start>\r\n<End>\r\n");
  ASSERT_EQ(open_install_log(), 0);
  // The new section follows the older one unchanged. A value holding commas and semicolons is
  // written whole.
  write_log_line("[%s]\r\n<Version>,%s\r\n<Start>\r\n", "Veltrona Brightline", "7.0");
  write_log_line("<FileInst>,%s\r\n", "C:\\QRX\\a, b; c.txt");
  // Ending with 1 adds <Removed> before <End> and closes the file. The second end and the late
  // <NewDir> line leave the file as it is.
  end_install_log(1);
  EXPECT_EQ(install_log_file, nullptr);
  end_install_log(0);  // already closed: nothing more
  write_log_line("<NewDir>,%s\r\n", "C:\\LATE");
  EXPECT_EQ(machine.read(LOG),
            "[Older]\r\n<Version>,1\r\n<Start>\r\n<End>\r\n"
            "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,C:\\QRX\\a, b; c.txt\r\n"
            "<Removed>\r\n<End>\r\n");
}

TEST_F(InstallLogTest, OpeningFailsWithoutTheLogFolder) {
  // Nothing is written to the log here, so its folder is absent, opening returns 1 and no handle
  // is kept.
  EXPECT_EQ(open_install_log(), 1);
  EXPECT_EQ(install_log_file, nullptr);
}

TEST_F(InstallLogTest, RemovalDeletesOnlyTheLastMatchingSection) {
  for (const char* name : {"old.txt", "new1.txt", "new2.txt", "new3.txt", "after.txt", "other.txt"})
    machine.write(std::string("C:\\QRX\\") + name, "x");
  // The last matching section has five <FileInst> lines, counting the missing file and the one
  // with no name, so files_done falls from 10 to 5.
  archive_view.files_done = 10;
  // Two sections match, and only the later one is used. A line ending in a bare LF (new2.txt)
  // still counts, and after.txt, which follows <End>, stays.
  remove(
      "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,C:\\QRX\\old.txt\r\n<End>\r\n"
      "[Other Product]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,C:\\QRX\\other.txt\r\n<End>\r\n"
      "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<NewDir>,C:\\QRX\r\n"
      "<FileInst>,C:\\QRX\\new1.txt\r\n<FileInst>,C:\\QRX\\new2.txt\n<FileInst>,C:\\QRX\\new3.txt\r\n"
      "<FileInst>,C:\\QRX\\missing.txt\r\n<FileInst>\r\n<Removed>\r\n<End>\r\n"
      "<FileInst>,C:\\QRX\\after.txt\r\n");
  // The removal leaves the log marked closed when it is done.
  EXPECT_EQ(log_closed, 1);
  EXPECT_TRUE(machine.exists("C:\\QRX\\old.txt"));
  EXPECT_TRUE(machine.exists("C:\\QRX\\other.txt"));
  EXPECT_FALSE(machine.exists("C:\\QRX\\new1.txt"));
  EXPECT_FALSE(machine.exists("C:\\QRX\\new2.txt"));
  EXPECT_FALSE(machine.exists("C:\\QRX\\new3.txt"));
  EXPECT_TRUE(machine.exists("C:\\QRX\\after.txt"));
  EXPECT_TRUE(machine.exists("C:\\QRX"));  // directories stay
  // One progress step per listed file, deleted or not.
  EXPECT_EQ(archive_view.files_done, 10u - 5u);
}

// A removal program appends sections of its own ("<Remove>" instead of
// "<Start>", no "<FileInst>" lines); the deletion after an abort still takes
// exactly the aborted run's files.
TEST_F(InstallLogTest, RemovalSectionsLeaveTheAbortedRunsDeletionAsItWas) {
  for (const char* name : {"kept.txt", "aborted.txt"}) machine.write(std::string("C:\\QRX\\") + name, "x");
  remove(
      "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,C:\\QRX\\kept.txt\r\n<End>\r\n"
      "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Remove>\r\n<FileDel>,C:\\QRX\\kept.txt\r\n"
      "<DirDel>,C:\\QRX\r\n<End>\r\n"
      "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,C:\\QRX\\aborted.txt\r\n"
      "<Removed>\r\n<End>\r\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\kept.txt"));
  EXPECT_FALSE(machine.exists("C:\\QRX\\aborted.txt"));
}

TEST_F(InstallLogTest, NamesAndVersionsMatchAsSubstrings) {
  machine.write("C:\\QRX\\a.txt", "x");
  archive_view.files_done = 0;
  // A longer header name and the version 7.0.1 both contain what is asked for, so the section
  // matches and a.txt is deleted.
  remove("[Veltrona Brightline Pro]\r\n<Version>,7.0.1\r\n<FileInst>,C:\\QRX\\a.txt\r\n<End>\r\n");
  EXPECT_FALSE(machine.exists("C:\\QRX\\a.txt"));
  EXPECT_EQ(archive_view.files_done, 0u);  // never below zero

  machine.write("C:\\QRX\\b.txt", "x");
  // The lowercase header does not contain the name as given, so nothing is deleted.
  remove("[veltrona brightline]\r\n<Version>,7.0\r\n<FileInst>,C:\\QRX\\b.txt\r\n<End>\r\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\b.txt"));  // the name is compared with its case
}

TEST_F(InstallLogTest, LongLinesAreReadInPiecesConsistently) {
  machine.write("C:\\QRX\\keep.txt", "x");
  machine.write("C:\\QRX\\gone.txt", "x");
  // Each long line is three times LOG_LINE_MAX, so it is read in several pieces. Copies of it sit
  // after an <End> and inside both sections, and none may end or start a section.
  const std::string long_line = "<CFAddLine>,C:\\CONFIG.SYS," + std::string(3 * LOG_LINE_MAX, 'x') + "\r\n";
  remove("[Veltrona Brightline]\r\n<Version>,7.0\r\n" + long_line + "<FileInst>,C:\\QRX\\keep.txt\r\n<End>\r\n" +
         long_line + "[Veltrona Brightline]\r\n<Version>,7.0\r\n" + long_line +
         "<FileInst>,C:\\QRX\\gone.txt\r\n<End>\r\n");
  // Only the last section's gone.txt is deleted. keep.txt belongs to the first section.
  EXPECT_TRUE(machine.exists("C:\\QRX\\keep.txt"));
  EXPECT_FALSE(machine.exists("C:\\QRX\\gone.txt"));
}

TEST_F(InstallLogTest, RemovalWithoutLogOrSectionDeletesNothing) {
  machine.write("C:\\QRX\\a.txt", "x");
  // With no log file at all, the removal deletes nothing and still ends with the log marked
  // closed.
  remove_installed_files_of("Veltrona Brightline", "7.0");  // no log at all
  EXPECT_EQ(log_closed, 1);
  // The version 6.0 does not contain 7.0, so no section matches.
  remove("[Veltrona Brightline]\r\n<Version>,6.0\r\n<FileInst>,C:\\QRX\\a.txt\r\n<End>\r\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\a.txt"));
}

// A run killed (or a disk filled) in the middle of a line leaves the log
// without its line end; the next section must still start a line.
TEST_F(InstallLogTest, BrokenLastLineIsEndedBeforeTheNextSection) {
  struct Case {
    std::string before, after_open;
  };
  // Each pair is the log before and after opening. An unterminated line gains \r\n, a lone \r
  // gains \n, and an empty or properly ended log is left unchanged.
  const Case cases[] = {
      {"", ""},
      {"[A]\r\n<End>\r\n", "[A]\r\n<End>\r\n"},
      {"[A]\r\n<FileInst>,C:\\QRX\\hal", "[A]\r\n<FileInst>,C:\\QRX\\hal\r\n"},
      {"[A]\r\n<FileInst>,C:\\QRX\\half\r", "[A]\r\n<FileInst>,C:\\QRX\\half\r\n"},
      {"x", "x\r\n"},
  };
  for (const Case& c : cases) {
    machine.write(LOG, c.before);
    ASSERT_EQ(open_install_log(), 0);
    EXPECT_EQ(machine.read(LOG), c.after_open) << c.before;
    end_install_log(0);
  }
}

TEST_F(InstallLogTest, EachLineIsInTheFileAsSoonAsItIsWritten) {
  machine.write(LOG, "");
  ASSERT_EQ(open_install_log(), 0);
  write_log_line("[%s]\r\n", "Veltrona Brightline");
  write_log_line("<FileInst>,%s\r\n", "C:\\QRX\\a.txt");
  // Read through another handle while the log is still open.
  EXPECT_EQ(machine.read(LOG), "[Veltrona Brightline]\r\n<FileInst>,C:\\QRX\\a.txt\r\n");
  end_install_log(0);
}

TEST_F(InstallLogTest, WriteFailuresAreDetected) {
  FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "/dev/full is not available here";
  use_as_install_log(full);
  // On /dev/full the write fails with ENOSPC. write_log_line returns 1, sets log_write_failed and
  // keeps the reason text.
  EXPECT_EQ(write_log_line("<FileInst>,%s\r\n", "C:\\QRX\\a.txt"), 1);
  EXPECT_EQ(log_write_failed, 1);
  EXPECT_STREQ(log_write_reason(), std::strerror(ENOSPC));
  // Ending a log whose writes failed also returns 1, and the handle is still cleared.
  EXPECT_EQ(end_install_log(0), 1);
  EXPECT_EQ(install_log_file, nullptr);
}

// Only a "[" that starts a line opens a section: a piece of a long line that
// happens to begin with one is part of that line.
TEST_F(InstallLogTest, SectionHeadInsideALongLineIsNoHead) {
  machine.write("C:\\QRX\\mine.txt", "x");
  machine.write("C:\\QRX\\theirs.txt", "x");
  const std::string filler = "<CFAddLine>,C:\\CONFIG.SYS,";
  // The prefix before the '[' is LOG_LINE_MAX - 1 characters long. When the line is read in pieces
  // of that size, the '[' begins its second piece.
  const std::string long_line = filler + std::string(LOG_LINE_MAX - 1 - filler.size(), 'x') +
                                "[Veltrona Brightline]\r\n";
  remove("[Veltrona Brightline]\r\n<Version>,7.0\r\n<FileInst>,C:\\QRX\\mine.txt\r\n" + long_line +
         "<Version>,7.0\r\n<FileInst>,C:\\QRX\\theirs.txt\r\n<End>\r\n");
  // The section is the first one: both of its files go.
  EXPECT_FALSE(machine.exists("C:\\QRX\\mine.txt"));
  EXPECT_FALSE(machine.exists("C:\\QRX\\theirs.txt"));
}
}  // namespace
