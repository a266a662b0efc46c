// Unattended Express and Custom installations of the demo, end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>

#include "installer_run.h"
#include "test_files.h"

namespace {
// Every page an Express run shows, in order. The Custom transcript in
// BrowsesToDAppsAndInstallsIntoTheTypedDirectory adds 337 and 338 between 336 and 339.
const char EXPRESS_TRANSCRIPT[] =
    "dialog 329\ndialog 330\ndialog 331\ndialog 336\ndialog 339\ndialog 340\ndialog 341\n";

// Each log section opens with these three CR LF lines. expect_completed_section needs them byte
// for byte, because the body's offset is taken from their length.
const char LOG_HEAD[] = "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n";

// What a completed installation into `dir` appends after the files.
std::string log_tail(const std::string& dir) {
  // `dir` appears three times: in the VXCTRL.EXE path, in STARTUPDIR and in the readme.txt shadow.
  // The CONFIG.SYS line stays on C: whatever the destination. Titles use ^ where the desktop file
  // names in expect_system_changes have a blank, as in Configuration^Program and "Configuration
  // Program.desktop".
  return "<WPSFolderAdd>,Veltrona^Brightline 7.0,,<WP_DESKTOP>,<VELTRONA_DESKTOP>,ICONVIEWPOS=16 44 56 23;"
         "ALWAYSSORT=YES;OPEN=NO;DISABLETOOLBAR=1;\r\n"
         "<WPSProgramAdd>,Configuration^Program," + dir + "\\VXCTRL.EXE,,<VELTRONA_DESKTOP>,<VELTRONA_VXCTRL>,\r\n"
         "<WPSProgramAdd>,Hardware^Report,cmd.exe,,<VELTRONA_DESKTOP>,<VELTRONA_VXREPORT>,STARTUPDIR=" + dir +
         ";PARAMETERS=/c (VXREPORT.EXE > vxreport.out & start /f e.exe vxreport.out);\r\n"
         "<WPSShadowAdd>,System,<WP_SYSTEM>,<VELTRONA_DESKTOP>,<VELTRONA_SYSTEM>\r\n"
         "<WPSShadowAdd>,readme.txt," + dir + "\\readme.txt,<VELTRONA_DESKTOP>,<VELTRONA_README>\r\n"
         "<WPSObjectAdd>,Change Log,WPUrl,<VELTRONA_DESKTOP>,<VELTRONA_CHANGES>,"
         "URL=http://www.veltrona.com/brightline/changes.html;\r\n"
         "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"
         "<End>\r\n";
}

// Splits on LF and drops one trailing CR per line, so CR LF and LF text give the same lines. A
// last line without a newline is kept, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Checks one completed installation section: head and tail byte for byte,
// and between them a line for every directory and file, each present.
void expect_completed_section(const TestMachine& machine, const std::string& section, const std::string& dir) {
  // sizeof LOG_HEAD - 1 leaves out the terminating NUL. ASSERT stops here, because the body below
  // is cut at this offset.
  ASSERT_EQ(section.compare(0, sizeof LOG_HEAD - 1, LOG_HEAD), 0) << section.substr(0, 200);
  const std::string tail = log_tail(dir);
  // Guards the substr below, whose start would wrap around for a section shorter than the tail.
  ASSERT_GE(section.size(), tail.size());
  EXPECT_EQ(section.substr(section.size() - tail.size()), tail);
  const std::string body =
      section.substr(sizeof LOG_HEAD - 1, section.size() - tail.size() - (sizeof LOG_HEAD - 1));
  int files = 0, directories = 0;
  for (const std::string& line : lines_of(body)) {
    // rfind(prefix, 0) == 0 tests for a prefix. 11 and 9 are the lengths of "<FileInst>," and
    // "<NewDir>,", so the rest of the line is an OS/2 path to look up on the host.
    if (line.rfind("<FileInst>,", 0) == 0) {
      ++files;
      EXPECT_TRUE(fs::is_regular_file(machine.host(line.substr(11)))) << line;
    } else if (line.rfind("<NewDir>,", 0) == 0) {
      ++directories;
      EXPECT_TRUE(fs::is_directory(machine.host(line.substr(9)))) << line;
    } else {
      // Any other kind of line in the body fails, so between head and tail only these two kinds
      // may appear.
      ADD_FAILURE() << "unexpected log line " << line;
    }
  }
  // The demo's main package: 95 files in 9 directories.
  EXPECT_EQ(files, 95);
  EXPECT_GE(directories, 4);
}

// Every file of the demo's main package arrived byte for byte, with its
// time as DOS time keeps it (even seconds), and is logged.
void expect_main_package_files(const TestMachine& machine, const std::string& section) {
  const fs::path top = fs::path(DEMO_FILES_DIR) / "main";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), top).string();
    for (char& c : relative)
      if (c == '/') c = '\\';
    // A tree entry under USERDIR installs under QRX. substr(7) keeps the backslash, so
    // USERDIR\readme.txt becomes QRX\readme.txt and then C:\QRX\readme.txt.
    if (relative.rfind("USERDIR\\", 0) == 0) relative = "QRX" + relative.substr(7);
    const std::string os2 = "C:\\" + relative;
    SCOPED_TRACE(os2);
    ++files;
    // Comparing with == inside ASSERT_TRUE keeps a mismatch from printing both files' whole
    // contents. The first mismatch stops the loop.
    ASSERT_TRUE(machine.read(os2) == read_file(entry.path().string()));
    EXPECT_NE(section.find("<FileInst>," + os2 + "\r\n"), std::string::npos);
    struct stat source, installed;
    ASSERT_EQ(stat(entry.path().c_str(), &source), 0);
    ASSERT_EQ(stat(machine.host(os2).c_str(), &installed), 0);
    // DOS time keeps even seconds only, so an odd source time rounds down. For example, st_mtime
    // 1001 is expected as 1000.
    EXPECT_EQ(installed.st_mtime, source.st_mtime - source.st_mtime % 2);
  }
  EXPECT_EQ(files, 95);
}

void expect_system_changes(const TestMachine& machine, const std::string& original_config) {
  const std::string config = machine.read("C:\\CONFIG.SYS");
  // Installing appends exactly one CR LF line to CONFIG.SYS. CONFIG.QRX holds the file as it was
  // before.
  EXPECT_EQ(config, original_config + "DEVICE=C:\\OS2\\QRXHELP.SYS\r\n");
  EXPECT_EQ(machine.read("C:\\CONFIG.QRX"), original_config);
  const fs::path folder = machine.host("C:\\DESKTOP\\Veltrona Brightline 7.0");
  std::set<std::string> objects;
  // Only the file names are compared. The five match the five object lines after WPSFolderAdd in
  // log_tail, and the folder itself is the one WPSFolderAdd creates.
  for (const auto& entry : fs::directory_iterator(folder)) objects.insert(entry.path().filename().string());
  EXPECT_EQ(objects, (std::set<std::string>{"Change Log.desktop", "Configuration Program.desktop",
                                            "Hardware Report.desktop", "System.desktop", "readme.txt.desktop"}));
}
}  // namespace

TEST(ExpressInstall, InstallsFilesLogsChangesSystemAndFinishesWithRebootLater) {
  TestMachine machine{Furnished{}};
  const std::string original_config = machine.read("C:\\CONFIG.SYS");
  // OS2_REBOOT names a command that creates the marker file, so a restart shows up as the marker's
  // presence. TZ=UTC fixes the time zone the run uses.
  const ScriptedRun run = run_demo(machine, std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH,
                                   {"OS2_REBOOT=touch " + machine.root() + "/rebooted", "TZ=UTC"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.transcript, EXPRESS_TRANSCRIPT);

  const auto sections = log_sections(machine);
  ASSERT_EQ(sections.size(), 1u);
  expect_completed_section(machine, sections[0], "C:\\QRX");
  expect_main_package_files(machine, sections[0]);
  EXPECT_EQ(machine.read("C:\\QRX\\vxoption.exe").empty(), false);
  expect_system_changes(machine, original_config);

  // The setup command file ran in the disk directory with "qrx".
  const std::string setup = machine.read("C:\\QRX\\disk\\SETUP.OUT");
  EXPECT_NE(setup.find("mode: qrx"), std::string::npos) << setup;
  EXPECT_NE(setup.find("status: driver activated"), std::string::npos) << setup;
  // "Reboot later" leaves the machine running; the wizard's own files are gone.
  EXPECT_FALSE(fs::exists(machine.root() + "/rebooted"));
  // No top-level entry of C: may start with "KXW".
  for (const auto& entry : fs::directory_iterator(machine.host("C:\\")))
    EXPECT_NE(entry.path().filename().string().rfind("KXW", 0), 0u) << "leftover private folder " << entry.path();
}

TEST(ExpressInstall, RebootNowRunsTheRestart) {
  TestMachine machine{Furnished{}};
  const std::string marker = machine.root() + "/rebooted";
  std::string script = std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH;
  // "check 368 on\n" is 13 characters. Dropping it leaves the finish page as it stands, which the
  // script's own comment calls "Reboot now".
  script.replace(script.find("check 368 on\n"), 13, "");  // keep "Reboot now"
  const ScriptedRun run = run_demo(machine, script, {"OS2_REBOOT=touch " + marker});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::exists(marker));
  const auto sections = log_sections(machine);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].substr(sections[0].size() - 7), "<End>\r\n");
}

// A restart that cannot be made is told, whether the device is missing or
// refuses; the completed installation's log is ended all the same.
TEST(ExpressInstall, RebootNowThatCannotRestartSaysSo) {
  // One case sets no OS2_REBOOT at all, and one names a command, false, that exits with failure.
  // Both must end in the same box.
  const std::vector<std::string> cases[] = {{}, {"OS2_REBOOT=false"}};
  for (const auto& settings : cases) {
    SCOPED_TRACE(settings.empty() ? "no restart device" : settings[0]);
    TestMachine machine{Furnished{}};
    std::string script = std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH;
    // The checkbox line becomes a wait for the completion text, so Finish attempts the restart and
    // the script then expects the box.
    script.replace(script.find("check 368 on\n"), 13, "wait 356 is now complete\n");
    const ScriptedRun run = run_demo(machine, script + "box ok The system could not be restarted.\n", settings);
    ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
    const auto sections = log_sections(machine);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].substr(sections[0].size() - 7), "<End>\r\n");
  }
}

TEST(CustomInstall, BrowsesToDAppsAndInstallsIntoTheTypedDirectory) {
  TestMachine machine{Furnished{}};
  fs::create_directories(machine.host("D:\\APPS"));
  fs::create_directories(machine.host("D:\\APPS\\OLD"));
  const std::string original_config = machine.read("C:\\CONFIG.SYS");
  // "enter 366" opens a list entry and ".." goes back up. The text typed at the end ends in a
  // backslash, yet the log's directory is D:\APPS\QRX without it.
  const std::string script = std::string(TO_INSTALL_TYPE) +
                             "check 363 on\n"
                             "click 371\n"
                             "dialog 337\n"
                             "wait 367 C:\\QRX\n"
                             "select 368 1\n"       // Drive D:
                             "wait 367 D:\\\n"
                             "enter 366 APPS\n"
                             "wait 367 D:\\APPS\n"
                             "enter 366 OLD\n"
                             "wait 367 D:\\APPS\\OLD\n"
                             "enter 366 ..\n"
                             "wait 367 D:\\APPS\n"
                             "text 367 D:\\APPS\\QRX\\\n"
                             "click 371\n"
                             "dialog 338\n"
                             "click 371\n" +
                             INSTALL_AND_FINISH;
  const ScriptedRun run = run_demo(machine, script);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_EQ(run.transcript,
            "dialog 329\ndialog 330\ndialog 331\ndialog 336\ndialog 337\ndialog 338\ndialog 339\ndialog 340\n"
            "dialog 341\n");
  EXPECT_TRUE(fs::is_regular_file(machine.host("D:\\APPS\\QRX\\vxoption.exe")));
  // Installing to D: leaves no QRX folder on C:, while expect_system_changes still finds
  // CONFIG.SYS and the desktop changed on C:.
  EXPECT_FALSE(machine.exists("C:\\QRX"));
  const auto sections = log_sections(machine);
  ASSERT_EQ(sections.size(), 1u);
  expect_completed_section(machine, sections[0], "D:\\APPS\\QRX");
  expect_system_changes(machine, original_config);
}

TEST(CustomInstall, DestinationWithBlanksStillRunsTheSetupCommandFile) {
  TestMachine machine{Furnished{}};
  const ScriptedRun run = run_demo(machine, std::string(TO_INSTALL_TYPE) + "check 363 on\nclick 371\ndialog 337\n" +
                                       "text 367 D:\\MY APPS\\QRX\nclick 371\ndialog 338\nclick 371\n" +
                                       INSTALL_AND_FINISH);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The setup command file writes SETUP.OUT in the disk directory even when the destination path
  // holds a blank.
  const std::string setup = machine.read("D:\\MY APPS\\QRX\\disk\\SETUP.OUT");
  EXPECT_NE(setup.find("mode: qrx"), std::string::npos) << setup;
}

// The response file is UTF-8 as typed; the installer holds code page 850
// (its log records D:\B\x81) and the host folder is named in UTF-8. A
// character code page 850 cannot hold is refused, never garbled.
TEST(CustomInstall, TypedUmlautDestinationIsAUtf8FolderOnTheHost) {
  TestMachine machine{Furnished{}};
  const std::string to_destination = std::string(TO_INSTALL_TYPE) + "check 363 on\nclick 371\ndialog 337\n";
  const ScriptedRun run = run_demo(machine, to_destination + "text 367 D:\\B\xC3\xBC\nclick 371\ndialog 338\nclick 371\n" +
                                                INSTALL_AND_FINISH);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_TRUE(fs::is_regular_file(fs::path(machine.drive('D')) / "B\xC3\xBC" / "vxoption.exe"));
  const auto sections = log_sections(machine);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_NE(sections[0].find("<NewDir>,D:\\B\x81\r\n"), std::string::npos) << sections[0].substr(0, 400);

  const ScriptedRun euro = run_demo(machine, to_destination + "text 367 D:\\\xE2\x82\xAC\nclick 258\n");
  // A character code page 850 cannot hold ends the run with exit code 70 and output naming code
  // page 850, before any page moves on.
  EXPECT_EQ(euro.exit_code, 70) << euro.output;
  EXPECT_NE(euro.output.find("code page 850"), std::string::npos) << euro.output;
}

TEST(CustomInstall, SecondInstallOffersTheFirstOnesDirectory) {
  TestMachine machine{Furnished{}};
  const std::string to_destination = std::string(TO_INSTALL_TYPE) + "check 363 on\nclick 371\ndialog 337\n";
  ScriptedRun first = run_demo(machine, to_destination + "text 367 D:\\APPS\\QRX\nclick 371\ndialog 338\nclick 371\n" +
                                   INSTALL_AND_FINISH);
  ASSERT_EQ(first.exit_code, 0) << first.output;
  // The second run checks that the destination field already shows the first run's directory, then
  // leaves.
  ScriptedRun second = run_demo(machine, to_destination + "wait 367 D:\\APPS\\QRX\nclick 258\n");
  EXPECT_EQ(second.exit_code, 0) << second.output;
}

TEST(CustomInstall, DestinationWithoutDriveAndRootStaysOnThePage) {
  TestMachine machine{Furnished{}};
  std::string script = std::string(TO_INSTALL_TYPE) + "check 363 on\nclick 371\ndialog 337\n";
  // The typed texts are an empty quoted string, a relative name, a drive-relative name, a bare
  // root, a root-relative name and a doubled backslash. Each draws the "full path" box and keeps
  // page 337, so no log is ever written.
  for (const char* typed : {"\"\"", "QRX", "C:QRX", "C:\\", "\\QRX", "C:\\\\"})
    script += std::string("text 367 ") + typed + "\nclick 371\nbox ok full path\ndialog 337\n";
  script += "click 258\n";
  const ScriptedRun run = run_demo(machine, script);
  EXPECT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_FALSE(machine.exists("C:\\OS2\\INSTALL\\KXINST.LOG"));
}
