// A removal run on a small machine: what goes, what stays, what the log
// records, and a second run after a refusal.
#include "removal_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "os2.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// The install log's OS/2 path, handed to read_install_log and run_removal; log_text reads the same
// file through its host path below the machine's drive C: folder.
const char LOG[] = "C:\\OS2\\INSTALL\\KXINST.LOG";

// Each test gets a fresh TestMachine with boot drive C: and only drive C: mapped, so every host
// path below is the machine root plus "/C/...".
class RemovalRunTest : public ::testing::Test {
 protected:
  // Gives the removal something of every kind to undo: folders, two product files, a CONFIG.SYS
  // holding the product's line, and a desktop folder with a shadow in it.
  void SetUp() override {
    // Set after machine_ has cleared the OS2_* settings, so the machine's destructor unsets it
    // again along with the others.
    setenv("OS2_LAUNCHER", "/opt/kx/os2-launch", 1);
    // Parents come before children because mkdir makes one level only; /C itself already exists
    // from the machine's drive mapping.
    for (const char* dir : {"/C/OS2", "/C/OS2/INSTALL", "/C/QRX", "/C/QRX/SUB"}) mkdir(host(dir).c_str(), 0755);
    write_file(host("/C/QRX/A.TXT"), "a");
    write_file(host("/C/QRX/SUB/B.TXT"), "b");
    // The first test still expects SUB and this file to be gone; the second test makes the file
    // writable again before unlinking it.
    chmod(host("/C/QRX/SUB/B.TXT").c_str(), 0444);  // read-only
    write_file(host("/C/CONFIG.SYS"), "A=1\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\n");
    // A zero handle means the object was not made, and ASSERT in SetUp ends the test before the
    // removal runs.
    ASSERT_NE(WinCreateObject("WPFolder", "Q", "OBJECTID=<Q_DESK>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), 0u);
    // Must follow the folder, since its location is the folder's id <Q_DESK>.
    ASSERT_NE(WinCreateObject("WPShadow", "S", "SHADOWID=C:\\QRX\\A.TXT;OBJECTID=<Q_S>;", "<Q_DESK>",
                              CO_UPDATEIFEXISTS), 0u);
  }
  // Joins the root and a host-style path as given, with no letter-case lookup, unlike
  // TestMachine::host.
  std::string host(const std::string& rel) { return machine_.root() + rel; }
  bool exists(const std::string& rel) { return access(host(rel).c_str(), F_OK) == 0; }
  std::string log_text() { return read_file(host("/C/OS2/INSTALL/KXINST.LOG")); }

  // Reads the log, plans the removal of product "P" and runs it, returning run_removal's result;
  // EXPECT rather than ASSERT lets the run go ahead even when reading or planning fails.
  int remove(RemovalReport& report) {
    std::vector<LogSection> log;
    EXPECT_EQ(read_install_log(LOG, log), 0);
    RemovalPlan plan;
    EXPECT_TRUE(build_removal_plan(log, "P", plan));
    return run_removal(plan, LOG, nullptr, nullptr, nullptr, report);
  }

  TestMachine machine_{'C', "C"};
};

// The section as the installation wrote it: two folders, three files (GONE.TXT never exists on
// disk), a folder and a shadow object, and one CONFIG.SYS line, each line ending in CR LF.
const char SECTION[] =
    "[P]\r\n<Version>,1\r\n<Start>\r\n<NewDir>,C:\\QRX\r\n<NewDir>,C:\\QRX\\SUB\r\n<FileInst>,C:\\QRX\\A.TXT\r\n"
    "<FileInst>,C:\\QRX\\SUB\\B.TXT\r\n<FileInst>,C:\\QRX\\GONE.TXT\r\n"
    "<WPSFolderAdd>,Q,,<WP_DESKTOP>,<Q_DESK>,\r\n<WPSShadowAdd>,S,C:\\QRX\\A.TXT,<Q_DESK>,<Q_S>\r\n"
    "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n<End>\r\n";

TEST_F(RemovalRunTest, RemovesWhatTheLogNamesAndKeepsThePersonsFile) {
  // Not named in the log, so its folder C:\QRX must stay.
  write_file(host("/C/QRX/MINE.TXT"), "the person's");
  write_file(host("/C/OS2/INSTALL/KXINST.LOG"), SECTION);
  RemovalReport report;
  EXPECT_EQ(remove(report), 0) << report.failures.size();
  EXPECT_FALSE(exists("/C/QRX/A.TXT"));
  EXPECT_FALSE(exists("/C/QRX/SUB"));
  EXPECT_TRUE(exists("/C/QRX/MINE.TXT"));
  // Exactly one entry is kept: the folder holding MINE.TXT, with a reason that names that file.
  ASSERT_EQ(report.kept.size(), 1u);
  EXPECT_EQ(report.kept[0].what, "C:\\QRX");
  EXPECT_NE(report.kept[0].reason.find("MINE.TXT"), std::string::npos);
  EXPECT_EQ(WinQueryObject("<Q_DESK>"), 0u);
  EXPECT_FALSE(exists("/C/DESKTOP/Q"));
  EXPECT_EQ(read_file(host("/C/CONFIG.SYS")), "A=1\r\n");
  // The contents from before the undo are saved beside CONFIG.SYS as CONFIG.KXR.
  EXPECT_EQ(read_file(host("/C/CONFIG.KXR")), "A=1\r\nDEVICE=C:\\OS2\\QRXHELP.SYS\r\n");
  // The removal appends its own section: the shadow goes before its folder, then CONFIG.SYS,
  // files, and SUB; GONE.TXT gets no FileDel and the kept C:\QRX gets no DirDel.
  EXPECT_EQ(log_text(), std::string(SECTION) +
                            "[P]\r\n<Version>,1\r\n<Remove>\r\n<WPSDestroy>,<Q_S>\r\n<WPSDestroy>,<Q_DESK>\r\n"
                            "<CFRestored>,C:\\CONFIG.SYS\r\n<FileDel>,C:\\QRX\\A.TXT\r\n"
                            "<FileDel>,C:\\QRX\\SUB\\B.TXT\r\n<DirDel>,C:\\QRX\\SUB\r\n<End>\r\n");
  // Reading the log again, the ended removal section makes the product count as removed.
  std::vector<LogSection> log;
  read_install_log(LOG, log);
  EXPECT_EQ(summarize_products(log)[0].state, PRODUCT_REMOVED);
}

TEST_F(RemovalRunTest, ALinkOnTheWayIsNeverFollowedAndASecondRunFinishes) {
  // C:\QRX\SUB is a link to a folder outside the drive.
  const std::string outside = machine_.root() + "/outside";
  // SUB is turned into a link: the file is made writable and unlinked, then rmdir, which needs an
  // empty folder, removes SUB before the link takes its name.
  mkdir(outside.c_str(), 0755);
  write_file(outside + "/B.TXT", "not the drive's");
  chmod(host("/C/QRX/SUB/B.TXT").c_str(), 0644);
  unlink(host("/C/QRX/SUB/B.TXT").c_str());
  rmdir(host("/C/QRX/SUB").c_str());
  ASSERT_EQ(symlink(outside.c_str(), host("/C/QRX/SUB").c_str()), 0);
  // The log's last line is cut: the removal's section starts a line of its own.
  write_file(host("/C/OS2/INSTALL/KXINST.LOG"), std::string(SECTION) + "[Half");

  RemovalReport report;
  // One failure, the file reached through the link, makes the run return 1 while it goes on with
  // the rest, as A.TXT's deletion shows.
  EXPECT_EQ(remove(report), 1);
  EXPECT_TRUE(exists("/outside/B.TXT"));
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].what, "C:\\QRX\\SUB\\B.TXT");
  EXPECT_FALSE(exists("/C/QRX/A.TXT"));
  // The cut line "[Half" gets a CR LF so the removal's section starts a line of its own.
  EXPECT_NE(log_text().find("[Half\r\n[P]\r\n<Version>,1\r\n<Remove>\r\n"), std::string::npos);
  // sizeof counts the terminating NUL, so the search starts one byte past the installed section
  // and skips that section's own <End>.
  EXPECT_EQ(log_text().find("<End>", sizeof SECTION), std::string::npos);  // not ended: still to finish

  // With the link gone, the next run does the rest and does not undo
  // CONFIG.SYS a second time.
  unlink(host("/C/QRX/SUB").c_str());
  // CONFIG.SYS holds no product line, so a second undo would find nothing to take out.
  write_file(host("/C/CONFIG.SYS"), "A=1\r\n");
  EXPECT_EQ(remove(report), 0);
  EXPECT_EQ(report.config_lines_changed, 0);
  EXPECT_EQ(report.config_found_undone, 0);  // the first run undid it: not reported again
  EXPECT_TRUE(report.failures.empty());
  // This test has no MINE.TXT, so once SUB's link is gone the whole of C:\QRX can go.
  EXPECT_FALSE(exists("/C/QRX"));
  EXPECT_TRUE(exists("/outside/B.TXT"));
}

// When the product's line is already absent, the run reports it in config_found_undone rather than
// in config_lines_changed.
TEST_F(RemovalRunTest, ACONFIGSYSLineGoneAlreadyIsToldNotCounted) {
  write_file(host("/C/CONFIG.SYS"), "A=1\r\n");  // the person took the line out by hand
  write_file(host("/C/OS2/INSTALL/KXINST.LOG"), SECTION);
  RemovalReport report;
  std::vector<LogSection> log;
  // The steps of remove() are done by hand here to keep the plan for removal_summary.
  ASSERT_EQ(read_install_log(LOG, log), 0);
  RemovalPlan plan;
  ASSERT_TRUE(build_removal_plan(log, "P", plan));
  ASSERT_EQ(run_removal(plan, LOG, nullptr, nullptr, nullptr, report), 0);
  EXPECT_EQ(report.config_lines_changed, 0);
  EXPECT_EQ(report.config_found_undone, 1);
  EXPECT_EQ(read_file(host("/C/CONFIG.SYS")), "A=1\r\n");
  // Nothing changed, so no backup CONFIG.KXR is written.
  EXPECT_FALSE(exists("/C/CONFIG.KXR"));  // nothing changed, nothing saved
  const std::string summary = removal_summary(plan, report);
  EXPECT_EQ(summary.find("CONFIG.SYS change undone"), std::string::npos) << summary;
  EXPECT_NE(summary.find("1 CONFIG.SYS change was undone already: CONFIG.SYS no longer held what the "
                         "installation had written."),
            std::string::npos)
      << summary;
}

}  // namespace
