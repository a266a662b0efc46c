// The destination page's drive list and folder list agree on every entry,
// a drive's root is refused however it is written, and links in the
// destination never carry the installation out of the drive folders.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "installer_run.h"

namespace {
const char TO_DESTINATION[] = "check 363 on\nclick 371\ndialog 337\n";
}  // namespace

// With boot drive D: the combo preselects "Drive D:", so the list must show
// D:\ (whose APPS folder C: does not have).
TEST(DestinationPage, BootDriveDListsTheFoldersOfD) {
  TestMachine machine{Furnished{}};
  fs::create_directories(machine.host("D:\\OS2\\INSTALL"));
  fs::copy_file(machine.host("C:\\OS2\\INSTALL\\SYSLEVEL.OS2"), machine.host("D:\\OS2\\INSTALL\\SYSLEVEL.OS2"));
  fs::copy_file(machine.host("C:\\CONFIG.SYS"), machine.host("D:\\CONFIG.SYS"));
  fs::create_directories(machine.host("D:\\APPS"));
  const ScriptedRun run = run_demo(machine, std::string(TO_INSTALL_TYPE) + TO_DESTINATION +
                                           "wait 367 D:\\QRX\n"
                                           "enter 366 APPS\n"
                                           "wait 367 D:\\APPS\n"
                                           "click 258\n",
                                       {"OS2_BOOT_DRIVE=D"});
  EXPECT_EQ(run.exit_code, 0) << run.output << run.transcript;
}

// Browsing D:\APPS, Next, then Back: the page comes back with the boot drive
// C: selected, and the list shows C:'s APPS folder, not D:'s.
TEST(DestinationPage, BackToThePageListsTheSelectedDrivesFolder) {
  TestMachine machine{Furnished{}};
  fs::create_directories(machine.host("C:\\APPS\\ONLYC"));
  fs::create_directories(machine.host("D:\\APPS\\ONLYD"));
  const ScriptedRun run = run_demo(machine, std::string(TO_INSTALL_TYPE) + TO_DESTINATION +
                                       "select 368 1\n"
                                       "wait 367 D:\\\n"
                                       "enter 366 APPS\n"
                                       "wait 367 D:\\APPS\n"
                                       "click 371\n"
                                       "dialog 338\n"
                                       "click 370\n"
                                       "dialog 337\n"
                                       "wait 367 C:\\QRX\n"
                                       "enter 366 ONLYC\n"
                                       "wait 367 C:\\APPS\\ONLYC\n"
                                       "click 258\n");
  EXPECT_EQ(run.exit_code, 0) << run.output << run.transcript;
}

TEST(DestinationPage, ADrivesRootIsRefusedHoweverItIsWritten) {
  TestMachine machine{Furnished{}};
  fs::create_directories(machine.host("D:\\APPS"));
  std::string script = std::string(TO_INSTALL_TYPE) + TO_DESTINATION;
  for (const char* typed : {"D:\\.", "D:\\APPS\\..", "D:\\APPS\\..\\", "D:\\/", "C:\\.\\APPS\\..\\."})
    script += std::string("text 367 ") + typed + "\nclick 371\nbox ok full path\ndialog 337\n";
  script += "click 258\n";
  const ScriptedRun run = run_demo(machine, script);
  EXPECT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_FALSE(machine.exists("C:\\OS2\\INSTALL\\KXINST.LOG"));
}

// Links left in the destination and in the log's place: one dangling, one to
// a file of someone else's outside every drive. The installation replaces the
// links and writes nothing outside.
TEST(DestinationPage, LinksInTheDestinationAreReplacedNotWrittenThrough) {
  TestMachine machine{Furnished{}};
  const fs::path outside = fs::path(machine.root()) / "outside";
  fs::create_directories(outside);
  fs::create_directories(machine.host("C:\\QRX"));
  fs::create_symlink(outside / "created-by-installer.txt", machine.host("C:\\QRX\\readme.txt"));
  std::ofstream(outside / "theirs.exe") << "theirs";
  fs::create_symlink(outside / "theirs.exe", machine.host("C:\\QRX\\vxoption.exe"));
  fs::create_symlink(outside / "log.txt", machine.host("C:\\OS2\\INSTALL\\KXINST.LOG"));

  const ScriptedRun run = run_demo(machine, std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
  for (const char* name : {"C:\\QRX\\readme.txt", "C:\\QRX\\vxoption.exe", "C:\\OS2\\INSTALL\\KXINST.LOG"}) {
    EXPECT_FALSE(fs::is_symlink(machine.host(name))) << name;
    EXPECT_TRUE(fs::is_regular_file(machine.host(name))) << name;
  }
  EXPECT_FALSE(fs::exists(outside / "created-by-installer.txt"));
  EXPECT_FALSE(fs::exists(outside / "log.txt"));
  std::ifstream theirs(outside / "theirs.exe");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
  const auto sections = log_sections(machine);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_NE(sections[0].find("<FileInst>,C:\\QRX\\readme.txt\r\n"), std::string::npos);
  EXPECT_EQ(sections[0].substr(sections[0].size() - 7), "<End>\r\n");
}
