#include "install_log.h"

#include <gtest/gtest.h>

#include <string>

#include "archive_view.h"
#include "state.h"
#include "test_machine.h"

namespace {
const char LOG[] = "C:\\OS2\\INSTALL\\KXINST.LOG";

class InstallLogTest : public ::testing::Test {
 protected:
  void remove(const std::string& log) {
    machine.write(LOG, log);
    remove_installed_files_of("Veltrona Brightline", "7.0");
  }
  TestMachine machine;
};

TEST_F(InstallLogTest, SectionsAreAppendedWithCrLfAndEndedOnce) {
  machine.write(LOG, "[Older]\r\n<Version>,1\r\n<Start>\r\n<End>\r\n");
  ASSERT_EQ(open_install_log(), 0);
  write_log_line("[%s]\r\n<Version>,%s\r\n<Start>\r\n", "Veltrona Brightline", "7.0");
  write_log_line("<FileInst>,%s\r\n", "C:\\QRX\\a, b; c.txt");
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
  EXPECT_EQ(open_install_log(), 1);
  EXPECT_EQ(install_log_file, nullptr);
}

TEST_F(InstallLogTest, RemovalDeletesOnlyTheLastMatchingSection) {
  for (const char* name : {"old.txt", "new1.txt", "new2.txt", "new3.txt", "after.txt", "other.txt"})
    machine.write(std::string("C:\\QRX\\") + name, "x");
  archive_view.files_done = 10;
  remove(
      "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,C:\\QRX\\old.txt\r\n<End>\r\n"
      "[Other Product]\r\n<Version>,7.0\r\n<Start>\r\n<FileInst>,C:\\QRX\\other.txt\r\n<End>\r\n"
      "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n<NewDir>,C:\\QRX\r\n"
      "<FileInst>,C:\\QRX\\new1.txt\r\n<FileInst>,C:\\QRX\\new2.txt\n<FileInst>,C:\\QRX\\new3.txt\r\n"
      "<FileInst>,C:\\QRX\\missing.txt\r\n<FileInst>\r\n<Removed>\r\n<End>\r\n"
      "<FileInst>,C:\\QRX\\after.txt\r\n");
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

TEST_F(InstallLogTest, NamesAndVersionsMatchAsSubstrings) {
  machine.write("C:\\QRX\\a.txt", "x");
  archive_view.files_done = 0;
  remove("[Veltrona Brightline Pro]\r\n<Version>,7.0.1\r\n<FileInst>,C:\\QRX\\a.txt\r\n<End>\r\n");
  EXPECT_FALSE(machine.exists("C:\\QRX\\a.txt"));
  EXPECT_EQ(archive_view.files_done, 0u);  // never below zero

  machine.write("C:\\QRX\\b.txt", "x");
  remove("[veltrona brightline]\r\n<Version>,7.0\r\n<FileInst>,C:\\QRX\\b.txt\r\n<End>\r\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\b.txt"));  // the name is compared with its case
}

TEST_F(InstallLogTest, LongLinesAreReadInPiecesConsistently) {
  machine.write("C:\\QRX\\keep.txt", "x");
  machine.write("C:\\QRX\\gone.txt", "x");
  const std::string long_line = "<CFAddLine>,C:\\CONFIG.SYS," + std::string(3 * LOG_LINE_MAX, 'x') + "\r\n";
  remove("[Veltrona Brightline]\r\n<Version>,7.0\r\n" + long_line + "<FileInst>,C:\\QRX\\keep.txt\r\n<End>\r\n" +
         long_line + "[Veltrona Brightline]\r\n<Version>,7.0\r\n" + long_line +
         "<FileInst>,C:\\QRX\\gone.txt\r\n<End>\r\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\keep.txt"));
  EXPECT_FALSE(machine.exists("C:\\QRX\\gone.txt"));
}

TEST_F(InstallLogTest, RemovalWithoutLogOrSectionDeletesNothing) {
  machine.write("C:\\QRX\\a.txt", "x");
  remove_installed_files_of("Veltrona Brightline", "7.0");  // no log at all
  EXPECT_EQ(log_closed, 1);
  remove("[Veltrona Brightline]\r\n<Version>,6.0\r\n<FileInst>,C:\\QRX\\a.txt\r\n<End>\r\n");
  EXPECT_TRUE(machine.exists("C:\\QRX\\a.txt"));
}
}  // namespace
