// The installer at the edges, end to end with the demo: a damaged
// installer, a CONFIG.SYS that cannot be written, Exit the moment the
// progress page shows, and runs killed at random moments of the extraction.
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "installer_run.h"
#include "test_files.h"

namespace {
const std::string TO_PROGRESS = std::string(TO_INSTALL_TYPE) + "click 371\ndialog 339\nclick 371\ndialog 340\n";
const std::string FINISH = "dialog 341\ncheck 368 on\nclick 371\n";
// Up to Start Install, without waiting for the progress page: a box of the
// worker may come before the page is active.
const std::string TO_START = TO_PROGRESS.substr(0, TO_PROGRESS.rfind("dialog 340\n"));
const char LOG[] = "C:\\OS2\\INSTALL\\KXINST.LOG";

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every file of the machine's drives by its OS/2 path, with its bytes, and
// every folder (value "<folder>").
std::map<std::string, std::string> machine_state(const TestMachine& machine) {
  std::map<std::string, std::string> state;
  for (const char drive : {'C', 'D'}) {
    const fs::path root = machine.host(std::string(1, drive) + ":\\");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      std::string os2 = std::string(1, drive) + ":\\" + fs::relative(entry.path(), root).string();
      for (char& c : os2)
        if (c == '/') c = '\\';
      state[os2] = entry.is_directory() ? "<folder>" : read_file(entry.path());
    }
  }
  return state;
}

// The member headers of the demo's main package (the last archive of the
// installer): offsets of its file headers.
std::vector<size_t> main_package_members(const std::string& installer) {
  std::vector<size_t> members;
  const size_t marker = installer.find("KELPAX-ACE1");
  if (marker == std::string::npos) return members;
  auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(installer[at])) |
           static_cast<size_t>(static_cast<uint8_t>(installer[at + 1])) << 8;
  };
  for (size_t at = installer.find('~', marker) + 1; at + 11 <= installer.size();) {
    if (installer[at + 4] == 1) members.push_back(at);
    const size_t data = (u16(at + 5) & 1) ? (u16(at + 7) | u16(at + 9) << 16) : 0;
    at += 4 + u16(at + 2) + data;
  }
  return members;
}

std::vector<std::string> log_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::set<std::string> installed_files(const std::string& log) {
  std::set<std::string> files;
  for (const std::string& line : log_lines(log))
    if (line.rfind("<FileInst>,", 0) == 0) files.insert(upper(line.substr(11)));
  return files;
}
}  // namespace

// Cut at a member boundary of the main package or with one bit of a member
// header flipped, the installer refuses before it changes anything.
TEST(InstallTrust, DamagedInstallerChangesNothing) {
  const std::string installer = read_file(DEMO_INSTALLER);
  const std::vector<size_t> members = main_package_members(installer);
  ASSERT_GT(members.size(), 20u);
  std::string flipped = installer;
  flipped[members[16] + 35] ^= 0x01;
  const std::pair<const char*, std::string> cases[] = {
      {"cut at a member boundary", installer.substr(0, members[16])},
      {"a header bit flipped", flipped},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    TestMachine machine{Furnished{}};
    const std::string damaged = machine.work("damaged-setup");
    write_program(damaged, bytes);
    const auto before = machine_state(machine);
    const ScriptedRun run = run_demo(machine,
                                     TO_START + "box ok Invalid archive file: installer\n"
                                                "box ok Error unpacking files, Installer may be corrupt!\n" +
                                         FINISH,
                                     {}, damaged);
    ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
    EXPECT_EQ(run.transcript.find("delete"), std::string::npos) << run.transcript;
    EXPECT_TRUE(machine_state(machine) == before) << "the machine changed";
  }
}

// A missing or damaged header or package marker ends the run with the
// installer's exit code after its box: the header at start-up, the main
// package's marker when the installation starts.
TEST(InstallTrust, DamagedHeaderOrMarkerEndsWithItsExitCode) {
  const std::string installer = read_file(DEMO_INSTALLER);
  const size_t header = installer.find(std::string("KELPAX-") + "HEADER");
  const size_t marker = installer.find(std::string("KELPAX-") + "ACE1");
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(marker, std::string::npos);
  const std::string stub = installer.substr(0, header);
  std::string no_marker = installer;
  no_marker[marker + 7] = 'X';
  std::string unterminated = installer;
  unterminated.replace(marker + 11, 120, "5" + std::string(119, ' '));
  const struct {
    const char* label;
    std::string bytes;
    std::string script;
    int exit_code;
    const char* box;
  } cases[] = {
      {"no payload", stub, "box ok\n", 2, "Could not find Selfinstaller header in executable."},
      {"header without its end", stub + "KELPAX-HEADERa-b-c-", "box ok\n", 3, "Could not load all required variables!"},
      {"package marker missing", no_marker, TO_START + "box ok\n", 2, "Could not find ACE header in executable."},
      {"package marker without its end", unterminated, TO_START + "box ok\n", 2,
       "The marker of package 1 is not terminated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestMachine machine{Furnished{}};
    const std::string damaged = machine.work("damaged-setup");
    write_program(damaged, c.bytes);
    const ScriptedRun run = run_demo(machine, c.script, {}, damaged);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output << run.transcript;
    EXPECT_NE(run.transcript.find(std::string("box \"") + c.box), std::string::npos) << run.transcript;
  }
}

// A read-only CONFIG.SYS stays as it is; a box names it, the reason and the
// line to add, and the log records no edit that was not made.
TEST(InstallTrust, ReadOnlyConfigSysIsToldAndNotLoggedAsChanged) {
  TestMachine machine{Furnished{}};
  const std::string original = machine.read("C:\\CONFIG.SYS");
  fs::permissions(machine.host("C:\\CONFIG.SYS"), fs::perms::owner_read | fs::perms::group_read);
  const ScriptedRun run = run_demo(machine, TO_START + "box ok could not be changed\n" + FINISH);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_NE(run.transcript.find("C:\\\\CONFIG.SYS could not be changed: the file is read-only."), std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("DEVICE=C:\\\\OS2\\\\QRXHELP.SYS"), std::string::npos) << run.transcript;
  EXPECT_EQ(machine.read("C:\\CONFIG.SYS"), original);
  const auto sections = log_sections(machine);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].find("<CF"), std::string::npos) << sections[0];
  EXPECT_NE(sections[0].find("<WPSFolderAdd>"), std::string::npos);
  EXPECT_EQ(sections[0].substr(sections[0].size() - 7), "<End>\r\n");
}

// Exit the moment the progress page shows is an abort, whatever the worker
// has done by then.
TEST(InstallTrust, ExitAtOnceOnTheProgressPageAborts) {
  TestMachine machine{Furnished{}};
  const std::string original = machine.read("C:\\CONFIG.SYS");
  const ScriptedRun run = run_demo(machine, TO_PROGRESS + "click 258\nbox ok User aborted installation!\n" +
                                       "box yes Do you wish to delete the files that were already copied?\n" +
                                       FINISH);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.transcript;
  EXPECT_EQ(machine.read("C:\\CONFIG.SYS"), original);
  EXPECT_FALSE(machine.exists("C:\\DESKTOP\\Veltrona Brightline 7.0"));
  const auto sections = log_sections(machine);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].substr(sections[0].size() - 18), "<Removed>\r\n<End>\r\n");
  for (const std::string& file : installed_files(sections[0])) EXPECT_FALSE(machine.exists(file)) << file;
}

// Runs killed with SIGKILL at random moments of the extraction (seeded, so a
// failure repeats): the log holds whole lines and names every file the run
// left, and the next run completes and clears a killed run's private
// folder.
TEST(InstallTrust, KilledRunsLeaveALogThatNamesTheirFiles) {
  std::mt19937 random(20261213);
  constexpr int RUNS = 24;
  const std::string express = std::string(TO_INSTALL_TYPE) + "click 371\n" + INSTALL_AND_FINISH;
  for (int run = 0; run < RUNS; ++run) {
    const int after_files = std::uniform_int_distribution<int>(0, 94)(random);
    const int delay_us = std::uniform_int_distribution<int>(0, 3000)(random);
    SCOPED_TRACE("run " + std::to_string(run) + ": killed " + std::to_string(delay_us) + " us after file " +
                 std::to_string(after_files));
    TestMachine machine{Furnished{}};
    const auto before = machine_state(machine);
    const pid_t pid = start_demo(machine, express);
    ASSERT_GT(pid, 0);
    const fs::path log_path = machine.host(LOG);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    bool ended = false;
    for (;;) {
      const std::string log = read_file(log_path);
      size_t files = 0;
      for (size_t at = 0; (at = log.find("<FileInst>", at)) != std::string::npos; ++at) ++files;
      if (log.find("<Start>") != std::string::npos && static_cast<int>(files) >= after_files) break;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << read_file(machine.work("output"));
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      kill(pid, SIGKILL);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }

    // Whole lines only, and every file the run left is named.
    const std::string log = machine.read(LOG);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    const std::set<std::string> named = installed_files(log);
    for (const auto& [path, bytes] : machine_state(machine)) {
      if (bytes == "<folder>" || before.count(path)) continue;
      const std::string name = upper(path);
      // What the wizard, the worker after the extraction, the desktop's
      // object store and the product's setup command file write is not the
      // extraction's to log.
      // A kill in the middle of CONFIG.SYS's backup or edit leaves their
      // temporary file (never a half-written CONFIG.SYS or backup).
      if (name.find("\\KXW") != std::string::npos || name == upper(LOG) || name == "C:\\CONFIG.QRX" ||
          name.rfind("C:\\.OS2COPY.", 0) == 0 || name == "C:\\CONFIG.SYS.NEW" ||
          name.rfind("C:\\DESKTOP\\", 0) == 0 || name.rfind("C:\\OS2\\WPOBJECTS.LST", 0) == 0 ||
          name == "C:\\QRX\\DISK\\SETUP.OUT")
        continue;
      EXPECT_TRUE(named.count(name)) << path << " is not in the log";
    }

    // The next run completes; its section starts a line of its own. A file
    // the killed run had not finished carries the time of the kill, which
    // may be newer than its member (the installer would ask about it) or
    // not, depending on when the demo was built: the files are set back to
    // an old time, so the rerun replaces them all without a question.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 5);
    for (const std::string& file : named)
      if (fs::is_regular_file(machine.host(file))) fs::last_write_time(machine.host(file), long_ago);
    // A private folder as a run killed while it showed the readme leaves it.
    write_file(machine.host("C:\\") + "/KXW00001.TMP/readme.txt", "left behind");
    const ScriptedRun again = run_demo(machine, express);
    ASSERT_EQ(again.exit_code, 0) << again.output << again.transcript;
    const std::string after = machine.read(LOG);
    const size_t head = after.rfind("[Veltrona Brightline]\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_TRUE(head == 0 || after.compare(head - 2, 2, "\r\n") == 0);
    EXPECT_EQ(after.substr(after.size() - 7), "<End>\r\n");
    for (const std::string& file : installed_files(after.substr(head))) EXPECT_TRUE(machine.exists(file)) << file;
    for (const auto& entry : fs::directory_iterator(machine.host("C:\\")))
      EXPECT_NE(upper(entry.path().filename().string()).rfind("KXW", 0), 0u) << "leftover " << entry.path();
  }
}
