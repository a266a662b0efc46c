// kxremove on the demo, end to end: install, change what a person or another
// program would change, remove, and compare the machine with its state
// before the installation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "installer_run.h"
#include "run_program.h"
#include "test_files.h"

namespace {

const char PRODUCT[] = "Veltrona Brightline";

struct RemovalCase {
  const char* name;
  std::vector<const char*> destinations;  // one installation each: "" Express (C:\QRX), else Custom
  bool with_entries;                      // the demo with a SET variable and a LIBPATH entry (fields 8, 9)
  const char* person_file;                // a file of the person's added after the installation
  std::vector<std::pair<const char*, const char*>> other_program;  // CONFIG.SYS: line start, text it appends
  const char* changed_file;               // changed after the installation; kxremove gets --installer
  int kill_at_step;                       // the first removal is killed when it reaches this step
  std::vector<std::pair<const char*, const char*>> config_changed;  // original line, its text after the removal
  const char* config_appended;            // lines left at the end of CONFIG.SYS
};

const RemovalCase CASES[] = {
    {"ExpressWithAPersonsFile", {""}, false, "C:\\QRX\\MY NOTES.TXT", {}, nullptr, 0, {}, ""},
    {"CustomIntoDApps", {"D:\\APPS\\QRX"}, false, nullptr, {}, nullptr, 0, {}, ""},
    {"EntriesAnotherProgramAddedSurvive",
     {""},
     true,
     nullptr,
     {{"LIBPATH=", "D:\\OTHER\\DLL;"}, {"SET QRXHOME=", ";D:\\OTHER"}},
     nullptr,
     0,
     {{"LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;", "LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;D:\\OTHER\\DLL;"}},
     "SET QRXHOME=D:\\OTHER\r\n"},
    {"TwoInstallationsOneRemoval", {"", "D:\\APPS\\QRX"}, true, nullptr, {}, nullptr, 0, {}, ""},
    {"KilledHalfWayThenRunAgain", {""}, true, nullptr, {}, nullptr, 60, {}, ""},
    {"InstallerKeepsAChangedFile", {""}, false, nullptr, {}, "C:\\QRX\\readme.txt", 0, {}, ""},
};

void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

// Every folder and file of the machine: relative path -> contents ("/" for a folder).
std::map<std::string, std::string> snapshot(const TestMachine& machine) {
  std::map<std::string, std::string> entries;
  for (const char drive : {'C', 'D'}) {
    const std::string letter(1, drive);
    const fs::path root = machine.host(letter + ":\\");
    entries[letter] = "/";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string rel = letter + "/" + fs::relative(entry.path(), root).string();
      entries[rel] = entry.is_directory() ? "/" : read_file(entry.path());
    }
  }
  return entries;
}

// "C/QRX/disk" -> "C:\QRX\disk"
std::string os2_path(const std::string& rel) {
  std::string path = rel.substr(0, 1) + ":\\" + (rel.size() > 2 ? rel.substr(2) : "");
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::vector<std::string> logged_files(const TestMachine& machine) {
  std::vector<std::string> files;
  std::istringstream log(machine.read("C:\\OS2\\INSTALL\\KXINST.LOG"));
  std::string line;
  while (std::getline(log, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("<FileInst>,", 0) == 0) files.push_back(line.substr(11));
  }
  return files;
}

std::string install_script(const std::string& destination) {
  if (destination.empty()) return std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH;
  return std::string(TO_INSTALL_TYPE) + "check 363 on\nclick 371\ndialog 337\ntext 367 " + destination +
         "\nclick 371\ndialog 338\nclick 371\n" + INSTALL_AND_FINISH;
}

// Runs "kxremove --yes" and kills it when it announces step `step`; *killed
// tells whether the kill came before the removal ended by itself.
void remove_and_kill_at(const TestMachine& machine, int step, bool* killed) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::vector<std::string> env = program_environment(demo_settings(machine));
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_ends[1], 1);
    close(pipe_ends[0]);
    std::vector<char*> vars;
    for (auto& v : env) vars.push_back(v.data());
    vars.push_back(nullptr);
    execle(KXREMOVE, KXREMOVE, "--yes", PRODUCT, static_cast<char*>(nullptr), vars.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  FILE* out = fdopen(pipe_ends[0], "r");
  const std::string mark = "[" + std::to_string(step) + "/";
  char line[4096];
  bool announced = false;
  while (std::fgets(line, sizeof line, out) != nullptr) {
    if (std::string(line).rfind(mark, 0) == 0) {
      kill(pid, SIGKILL);
      announced = true;
      break;
    }
  }
  std::fclose(out);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(announced) << "kxremove never reached step " << step;
  if (!WIFSIGNALED(status)) {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  // A kill that lands after the last step, while the program ends, cut
  // nothing short: the removal counts as ended.
  *killed = WIFSIGNALED(status) &&
            run_command(machine, {KXREMOVE, "--list"}).output.find(": removed") == std::string::npos;
}

class RemoveDemo : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemoveDemo, LeavesTheMachineAsItWasBeforeTheInstallation) {
  const RemovalCase& c = GetParam();
  TestMachine machine{Furnished{}};
  // Every OS/2 has system files here; the installation logs the folder as
  // one it made (a folder member), which an empty one would make true.
  write_file(machine.host("C:\\OS2\\DLL") + "/DOSCALL1.DLL", "system");
  const auto before = snapshot(machine);
  const std::string original_config = machine.read("C:\\CONFIG.SYS");

  const std::string installer = c.with_entries ? ENTRIES_INSTALLER : DEMO_INSTALLER;
  auto install = [&] {
    for (const char* destination : c.destinations) {
      const ScriptedRun run = run_demo(machine, install_script(destination), {}, installer);
      ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
    }
  };
  install();
  if (HasFatalFailure()) return;
  const std::vector<std::string> installed = logged_files(machine);
  ASSERT_GE(installed.size(), 95u);

  if (c.person_file) std::ofstream(machine.host(c.person_file)) << "mine";
  if (c.changed_file) std::ofstream(machine.host(c.changed_file), std::ios::app) << "changed by the person\r\n";
  if (!c.other_program.empty()) {
    std::string config = machine.read("C:\\CONFIG.SYS");
    for (const auto& [start, text] : c.other_program) {
      const size_t line = config.find(std::string("\n") + start);
      ASSERT_NE(line, std::string::npos) << start;
      config.insert(config.find("\r\n", line + 1), text);
    }
    std::ofstream(machine.host("C:\\CONFIG.SYS"), std::ios::binary) << config;
  }

  if (c.kill_at_step > 0) {
    // The kill races the removal's remaining steps, which a loaded machine
    // may let end first: then the product is installed again and the next
    // removal killed.
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
      if (attempt > 0) install();
      if (HasFatalFailure()) return;
      remove_and_kill_at(machine, c.kill_at_step, &killed);
      if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(killed) << "every removal ended before it could be killed";
    EXPECT_EQ(run_command(machine, {KXREMOVE, "--list"}).output.find(": removed"), std::string::npos);
  }
  std::vector<std::string> argv = {KXREMOVE, "--yes", PRODUCT};
  if (c.changed_file) argv.insert(argv.end(), {"--installer", installer});
  const ScriptedRun removal = run_command(machine, argv);
  ASSERT_EQ(removal.exit_code, 0) << removal.output;
  EXPECT_NE(run_command(machine, {KXREMOVE, "--list"}).output.find("\"Veltrona Brightline\" 7.0: removed"),
            std::string::npos);

  const auto after = snapshot(machine);
  // Nothing that was there before is gone or changed, CONFIG.SYS aside.
  std::string expected_config = original_config;
  for (const auto& [line, now] : c.config_changed) expected_config.replace(expected_config.find(line), strlen(line), now);
  expected_config += c.config_appended;
  for (const auto& [rel, contents] : before) {
    ASSERT_TRUE(after.count(rel)) << rel << " is gone";
    EXPECT_EQ(after.at(rel), rel == "C/CONFIG.SYS" ? expected_config : contents) << rel;
  }
  // What is new is the system's own (desktop, object list, log, backups) or
  // lies in a folder the report names as kept.
  for (const auto& [rel, contents] : after) {
    if (before.count(rel)) continue;
    const std::string path = os2_path(rel);
    if (rel == "C/CONFIG.QRX" || rel == "C/CONFIG.KXR" || rel == "C/OS2/WPOBJECTS.LST" ||
        rel == "C/OS2/INSTALL/KXINST.LOG")
      continue;
    if (rel.rfind("C/DESKTOP", 0) == 0) {
      EXPECT_EQ(rel.find("Veltrona"), std::string::npos) << rel;
      continue;
    }
    if (c.changed_file && path == c.changed_file) {
      EXPECT_NE(contents.find("changed by the person"), std::string::npos);
      EXPECT_NE(removal.output.find(path + ": it was changed since the installation"), std::string::npos);
      continue;
    }
    bool in_kept_folder = false;
    for (std::string folder = path; folder.size() > 3; folder = folder.substr(0, folder.rfind('\\')))
      in_kept_folder |= removal.output.find(folder + ": it holds what the log does not name") != std::string::npos;
    EXPECT_TRUE(in_kept_folder) << path << " is left and not reported\n" << removal.output;
    for (const std::string& file : installed) EXPECT_NE(strcasecmp(file.c_str(), path.c_str()), 0) << path;
  }
  EXPECT_EQ(machine.read("C:\\OS2\\WPOBJECTS.LST").find("VELTRONA"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveDemo, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

TEST(RemoveDemoCommands, ListDryRunAndUsage) {
  TestMachine machine{Furnished{}};
  const ScriptedRun none = run_command(machine, {KXREMOVE, "--list"});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_NE(none.output.find("No installation is recorded"), std::string::npos) << none.output;
  ASSERT_EQ(run_demo(machine, install_script("")).exit_code, 0);
  const std::string log = machine.read("C:\\OS2\\INSTALL\\KXINST.LOG");
  const std::string config = machine.read("C:\\CONFIG.SYS");

  const ScriptedRun list = run_command(machine, {KXREMOVE, "--list"});
  EXPECT_EQ(list.output,
            "\"Veltrona Brightline\" 7.0: installed, in C:\\QRX; 95 files, 9 folders, 6 desktop objects, "
            "1 CONFIG.SYS change\n");
  const ScriptedRun plan = run_command(machine, {KXREMOVE, "--dry-run", PRODUCT});
  EXPECT_EQ(plan.exit_code, 0);
  for (const char* text : {"folder \"Veltrona^Brightline 7.0\" <VELTRONA_DESKTOP>",
                           "take out \"DEVICE=C:\\OS2\\QRXHELP.SYS\"", "  C:\\QRX\\vxoption.exe\n",
                           "  C:\\QRX\\modes\n", "Nothing was changed (--dry-run)."})
    EXPECT_NE(plan.output.find(text), std::string::npos) << text << "\n" << plan.output;
  EXPECT_EQ(machine.read("C:\\OS2\\INSTALL\\KXINST.LOG"), log);
  EXPECT_EQ(machine.read("C:\\CONFIG.SYS"), config);

  struct Refusal {
    std::vector<std::string> args;
    int code;
    const char* text;
  } refusals[] = {
      {{"--yes"}, 2, "name the product"},
      {{"--list", "X"}, 2, "--list takes no product"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--dry-run", "--yes", "X"}, 2, "exclude each other"},
      {{"--yes", "Nothing Such"}, 1, "records no product \"Nothing Such\""},
      {{"--installer", "/nonexistent", "--yes", PRODUCT}, 1, "cannot serve as the product's installer"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> argv = {KXREMOVE};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    const ScriptedRun run = run_command(machine, argv);
    EXPECT_EQ(run.exit_code, r.code) << r.text;
    EXPECT_NE(run.output.find(r.text), std::string::npos) << run.output;
  }
  EXPECT_EQ(machine.read("C:\\OS2\\INSTALL\\KXINST.LOG"), log);
  EXPECT_EQ(run_command(machine, {KXREMOVE, "--help"}).exit_code, 0);
}

// The response file of the README: the product list, the question, the
// progress window and the final box.
TEST(RemoveDemoCommands, ResponseFileRemovesThroughTheWindow) {
  TestMachine machine{Furnished{}};
  ASSERT_EQ(run_demo(machine, install_script("")).exit_code, 0);
  const ScriptedRun run =
      run_command(machine, {KXREMOVE}, {"OS2_PM=script", "OS2_PM_SCRIPT=" + demo_file("remove.rsp")});
  ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_EQ(run.transcript.substr(0, 11), "dialog 600\n");
  EXPECT_NE(run.transcript.find("box \"Remove Veltrona Brightline 7.0 from C:\\\\QRX?"), std::string::npos)
      << run.transcript;
  // Folders the log names may hold what it does not (C:\OS2\DLL): the question promises no more than happens.
  EXPECT_NE(run.transcript.find("(a folder only when it is left empty)"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("dialog 610\n"), std::string::npos);
  EXPECT_FALSE(machine.exists("C:\\QRX\\vxoption.exe"));

  // Cancel at the question changes nothing.
  ASSERT_EQ(run_demo(machine, install_script("")).exit_code, 0);
  const std::string log = machine.read("C:\\OS2\\INSTALL\\KXINST.LOG");
  write_file(machine.work("no.rsp"), "box no Remove Veltrona Brightline\nbox ok Nothing was removed\n");
  const ScriptedRun cancel =
      run_command(machine, {KXREMOVE, PRODUCT}, {"OS2_PM=script", "OS2_PM_SCRIPT=" + machine.work("no.rsp")});
  EXPECT_EQ(cancel.exit_code, 1) << cancel.output << cancel.transcript;
  EXPECT_EQ(machine.read("C:\\OS2\\INSTALL\\KXINST.LOG"), log);
  EXPECT_TRUE(machine.exists("C:\\QRX\\vxoption.exe"));
}

// Installed below the system folder: the question and the list name the
// product's own folder, not C:\OS2 with the system's files in it.
TEST(RemoveDemoCommands, AProductBelowTheSystemFolderIsNamedByItsOwnFolder) {
  TestMachine machine{Furnished{}};
  write_file(machine.host("C:\\OS2\\DLL") + "/DOSCALL1.DLL", "system");
  ASSERT_EQ(run_demo(machine, install_script("c:\\os2\\Qrx")).exit_code, 0);
  EXPECT_NE(run_command(machine, {KXREMOVE, "--list"}).output.find(": installed, in c:\\os2\\Qrx; 95 files"),
            std::string::npos);
  write_file(machine.work("no.rsp"), "box no Remove Veltrona Brightline\nbox ok Nothing was removed\n");
  const ScriptedRun cancel =
      run_command(machine, {KXREMOVE, PRODUCT}, {"OS2_PM=script", "OS2_PM_SCRIPT=" + machine.work("no.rsp")});
  EXPECT_NE(cancel.transcript.find("box \"Remove Veltrona Brightline 7.0 from c:\\\\os2\\\\Qrx?"),
            std::string::npos)
      << cancel.transcript;
}

}  // namespace
