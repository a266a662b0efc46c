// Exit during the installation, and a reinstallation over newer files.
#include <gtest/gtest.h>

#include "installer_run.h"
#include "test_files.h"

namespace {
// Exit lands between the fifth and sixth archive member.
const std::string EXIT_DURING_INSTALL = std::string(TO_INSTALL_TYPE) +
                                        "click 371\n"
                                        "dialog 339\nclick 371\ndialog 340\n"
                                        "message 0x1000 5\n"
                                        "click 258\n"
                                        "box ok User aborted installation!\n";

const std::string FINISH = "dialog 341\ncheck 368 on\nclick 371\n";

// Exit during the installation, the deletion question answered `answer`
// ("yes" or "no"), then the finish page: the run's one log section.
std::string log_after_exit(const TestMachine& machine, const std::string& answer) {
  const ScriptedRun run = run_demo(
      machine, EXIT_DURING_INSTALL + "box " + answer + " Do you wish to delete the files that were already copied?\n" + FINISH);
  EXPECT_EQ(run.exit_code, 0) << run.output << run.transcript;
  const auto sections = log_sections(machine);
  EXPECT_EQ(sections.size(), 1u);
  return sections.empty() ? "" : sections[0];
}
}  // namespace

TEST(AbortInstall, ExitThenYesRemovesTheCopiedFiles) {
  TestMachine machine{Furnished{}};
  const std::string original_config = machine.read("C:\\CONFIG.SYS");
  const std::string log = log_after_exit(machine, "yes");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(log.substr(log.size() - 18), "<Removed>\r\n<End>\r\n") << log;
  // The finish page wrote nothing after the removal.
  EXPECT_EQ(machine.read("C:\\OS2\\INSTALL\\KXINST.LOG").substr(0, log.size()), log);
  size_t at = 0;
  int files = 0;
  while ((at = log.find("<FileInst>,", at)) != std::string::npos) {
    const size_t end = log.find("\r\n", at);
    const std::string file = log.substr(at + 11, end - at - 11);
    EXPECT_FALSE(fs::exists(machine.host(file))) << file << " was not removed";
    ++files;
    at = end;
  }
  EXPECT_GT(files, 0);
  EXPECT_LT(files, 95);
  // Nothing of a completed installation happened.
  EXPECT_EQ(machine.read("C:\\CONFIG.SYS"), original_config);
  EXPECT_FALSE(machine.exists("C:\\DESKTOP\\Veltrona Brightline 7.0"));
}

TEST(AbortInstall, ExitThenNoKeepsTheFilesAndTheFinishPageEndsTheLog) {
  TestMachine machine{Furnished{}};
  const std::string log = log_after_exit(machine, "no");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(log.find("<Removed>"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 7), "<End>\r\n");
  const size_t first = log.find("<FileInst>,");
  ASSERT_NE(first, std::string::npos);
  const std::string file = log.substr(first + 11, log.find("\r\n", first) - first - 11);
  EXPECT_TRUE(fs::exists(machine.host(file))) << file;
}

// After an abort the finish page neither calls the installation complete nor
// offers the restart as its choice: Finish as it stands keeps the machine up.
TEST(AbortInstall, FinishPageTellsTheInstallationDidNotComplete) {
  for (const char* answer : {"yes", "no"}) {
    SCOPED_TRACE(answer);
    TestMachine machine{Furnished{}};
    const std::string marker = machine.root() + "/rebooted";
    const ScriptedRun run = run_demo(machine, EXIT_DURING_INSTALL + "box " + answer +
                                             " Do you wish to delete the files that were already copied?\n"
                                             "dialog 341\n"
                                             "wait 349 Installation Not Completed\n"
                                             "wait 356 did not complete\n"
                                             "click 371\n",
                                         {"OS2_REBOOT=touch " + marker});
    ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
    EXPECT_FALSE(fs::exists(marker)) << "Finish restarted the machine after an abort";
  }
}

TEST(AbortInstall, ReinstallOverANewerFileAsksBeforeReplacingIt) {
  TestMachine machine{Furnished{}};
  const std::string express = std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH;
  ASSERT_EQ(run_demo(machine, express).exit_code, 0);
  // The person changed one installed file since.
  const fs::path changed = machine.host("C:\\QRX\\whatsnew.txt");
  write_file(changed, "my notes\n");
  fs::last_write_time(changed, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365));

  std::string again = express;
  again.insert(again.find("dialog 341"), "dialog 269\nclick 266\n");  // No: keep mine
  const ScriptedRun run = run_demo(machine, again);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_NE(run.transcript.find("dialog 269"), std::string::npos) << run.transcript;
  EXPECT_EQ(read_file(changed), "my notes\n");
  EXPECT_EQ(log_sections(machine).size(), 2u);
}
