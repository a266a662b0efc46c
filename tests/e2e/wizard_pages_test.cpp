// The wizard's pages and their navigation, played by response files against
// the built demo installer.
#include <gtest/gtest.h>

#include <ostream>

#include "installer_run.h"
#include "test_files.h"

namespace {
// Builds the transcript expected from a walk through pages, one "dialog N" line per id in the
// order given. For example, {329, 330} gives "dialog 329\ndialog 330\n", and an empty list gives
// an empty string.
std::string dialogs(std::initializer_list<int> ids) {
  std::string text;
  for (int id : ids) text += "dialog " + std::to_string(id) + "\n";
  return text;
}
}  // namespace

// The run presses 371 on the first page and 258 on the second, so the transcript must stop at 330.
// Neither the install log nor C:\QRX may exist afterwards.
TEST(WizardPages, ExitOnAPageEndsAtOnceWithoutInstalling) {
  TestMachine machine{Furnished{}};
  const ScriptedRun run = run_demo(machine, "dialog 329\nclick 371\ndialog 330\nclick 258\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.transcript, dialogs({329, 330}));
  EXPECT_FALSE(machine.exists("C:\\OS2\\INSTALL\\KXINST.LOG"));
  EXPECT_FALSE(machine.exists("C:\\QRX"));
}

// The shared prefix walks the script up to page 336, where the window is closed. Exit code 0 with
// the transcript ending at 336 shows that closing ends the run the same way 258 does.
TEST(WizardPages, ClosingAPageActsAsExit) {
  TestMachine machine{Furnished{}};
  const ScriptedRun run = run_demo(machine, std::string(TO_INSTALL_TYPE) + "close\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.transcript, dialogs({329, 330, 331, 336}));
}

// Next (371) on page 331 with checkbox 361 still unset brings up a message box answered ok, and
// the page stays. The transcript records the box with its full text and the answer. It gets no
// second "dialog 331" line even though the script waits for 331 again.
TEST(WizardPages, LicenceMustBeAgreedBeforeMovingOn) {
  TestMachine machine{Furnished{}};
  const ScriptedRun run = run_demo(machine, 
      "dialog 329\nclick 371\ndialog 330\nclick 371\ndialog 331\n"
      "click 371\nbox ok Please click the I agree checkmark\ndialog 331\n"
      "check 361 on\nclick 371\ndialog 336\n"
      // Back shows the licence with the agreement still set: Next goes on.
      "click 370\ndialog 331\nclick 371\ndialog 336\nclick 258\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.transcript,
            dialogs({329, 330, 331}) +
                "box \"Please click the I agree checkmark when you have read the license and agree.\" -> ok\n" +
                dialogs({336, 331, 336}));
}

// Checking 363 takes the path through 337 and 338 before 339. Checking 362 goes from 336 straight
// to 339, so Back on 339 must land on 336 rather than 338.
TEST(WizardPages, BackFromEveryPage) {
  TestMachine machine{Furnished{}};
  const ScriptedRun run = run_demo(machine, 
      std::string(TO_INSTALL_TYPE) +
      // Custom: 6 -> 7 -> 8 -> 9, then Back all the way to the beta notice.
      "check 363 on\nclick 371\ndialog 337\nclick 371\ndialog 338\nclick 371\ndialog 339\n"
      "click 370\ndialog 338\nclick 370\ndialog 337\nclick 370\ndialog 336\nclick 370\ndialog 331\n"
      "click 370\ndialog 330\nclick 370\ndialog 329\n"
      // Express: Back from the ready page returns to the installation type.
      "click 371\ndialog 330\nclick 371\ndialog 331\nclick 371\ndialog 336\ncheck 362 on\nclick 371\n"
      "dialog 339\nclick 370\ndialog 336\nclick 258\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.transcript, dialogs({329, 330, 331, 336, 337, 338, 339, 338, 337, 336, 331, 330, 329, 330, 331,
                                     336, 339, 336}));
}

// When the environment lists QRXPMI.DLL among the loaded modules, Next on 337 skips page 338 both
// ways. Back from 339 therefore returns to 337.
TEST(WizardPages, LoadedDriverModuleSkipsTheDriverOptions) {
  TestMachine machine{Furnished{}};
  const ScriptedRun run = run_demo(machine, std::string(TO_INSTALL_TYPE) +
                                           "check 363 on\nclick 371\ndialog 337\nclick 371\ndialog 339\n"
                                           "click 370\ndialog 337\nclick 258\n",
                                       {"OS2_LOADED_MODULES=PMMERGE.DLL,QRXPMI.DLL"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.transcript, dialogs({329, 330, 331, 336, 337, 339, 337}));
}

// One detection scenario. The pci text becomes a bus listing file unless it is "none", and the
// message is the box text expected while page 330 is being entered.
struct DetectionCase {
  const char* name;
  const char* pci;  // fixture text, or "none"
  const char* message;
};

// Cases show by name in test output.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own; each case comes in through GetParam.
class DisplayDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DisplayDetection, WelcomePageTellsAndRepeatsOnReentry) {
  const DetectionCase& c = GetParam();
  TestMachine machine{Furnished{}};
  std::string pci = "none";
  // Only real fixture text is written to a file under the machine root. The literal "none" goes
  // into OS2_PCI unchanged.
  if (std::string(c.pci) != "none") {
    pci = machine.root() + "/bus.pci";
    write_file(pci, c.pci);
  }
  const std::string box = std::string("box ok ") + c.message + "\n";
  const ScriptedRun run = run_demo(machine, 
      // The message comes while the page is being entered, before it is active.
      "dialog 329\nclick 371\n" + box + "dialog 330\nclick 371\ndialog 331\nclick 370\n" + box + "dialog 330\nclick 258\n",
      {"OS2_PCI=" + pci});
  EXPECT_EQ(run.exit_code, 0) << run.output << run.transcript;
  size_t boxes = 0;
  // Every occurrence of the message is counted, restarting one character past each hit. Two hits
  // mean the box came on the first entry to 330 and again after Back from 331.
  for (size_t at = 0; (at = run.transcript.find(c.message, at)) != std::string::npos; ++at) ++boxes;
  EXPECT_EQ(boxes, 2u) << run.transcript;
}

// The name generator makes each instantiation show under its case name, such as NotListed, instead
// of an index.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DisplayDetection,
    ::testing::Values(
        DetectionCase{"NoPciServices", "none", "No PCI display device has been detected"},
        DetectionCase{"NoDisplayOnTheBus", "00:00.0 8086:2560 0600 0006\n", "No PCI display device has been detected"},
        DetectionCase{"NotListed", "00:02.0 10DE:FFFF 0300 0003\n", "Unsupported PCI display device detected"},
        DetectionCase{"Unaccelerated", "00:02.0 1039:0325 0300 0003\n", "Unsupported PCI display device detected"}),
    [](const auto& info) { return std::string(info.param.name); });

// Button 359 on page 330 opens the viewer twice. Afterwards the user's own README.TXT must still
// read "mine" and nothing named KXW... may be left in the drive's root.
TEST(WizardPages, ReadmeViewerOpensClosesAndLeavesTheUsersFilesAlone) {
  TestMachine machine{Furnished{}};
  // A file of the person's own with the same name in the boot drive's root.
  const fs::path users_readme = fs::path(machine.host("C:\\")) / "README.TXT";
  write_file(users_readme, "mine\n");
  const ScriptedRun run = run_demo(machine, 
      "dialog 329\nclick 371\ndialog 330\n"
      "click 359\nwindow readme.txt\nclose\ndialog 330\n"
      // Closing re-enabled the button: a second viewer opens.
      "click 359\nwindow readme.txt\nclose\ndialog 330\n"
      "click 371\ndialog 331\nclick 258\n");
  EXPECT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_EQ(run.transcript, dialogs({329, 330}) + "window \"readme.txt\"\n" + "window \"readme.txt\"\n" +
                                dialogs({331}));
  EXPECT_EQ(read_file(users_readme), "mine\n");
  // Passing 0 to rfind allows a match only at position 0, which turns this into a prefix test on
  // each file name.
  for (const auto& entry : fs::directory_iterator(machine.host("C:\\")))
    EXPECT_NE(entry.path().filename().string().rfind("KXW", 0), 0u) << "leftover " << entry.path();
}
