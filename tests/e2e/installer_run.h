// Runs the built demo installer in a sandbox machine with a response file,
// and reads back what it left on the machine.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct InstallerRun {
  int exit_code = -1;
  std::string transcript;  // OS2_PM_TRANSCRIPT
  std::string output;      // standard output and error
};

// A fresh sandbox machine (drives C: and D:, SYSLEVEL.OS2, CONFIG.SYS) in a
// temporary folder, removed again at the end of the test.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Host path of an OS/2 path on drive C: or D: ("C:\QRX\readme.txt").
  fs::path host(const std::string& os2_path) const;
  std::string read(const std::string& os2_path) const;
  bool exists(const std::string& os2_path) const;

  // Runs the demo installer playing `script`; `env` adds NAME=value settings
  // (OS2_PCI defaults to a supported display adapter).
  InstallerRun run(const std::string& script, const std::vector<std::string>& env = {}) const;
  // The same with another installer program (a damaged copy, for instance).
  InstallerRun run_program(const std::string& program, const std::string& script,
                           const std::vector<std::string>& env = {}) const;
  // Starts the demo installer playing `script` and returns at once with its
  // process id (for runs that are killed); output goes to output_path().
  pid_t start(const std::string& script, const std::vector<std::string>& env = {}) const;
  fs::path output_path() const { return root_ / "output"; }

  // Runs a command of the build (argv[0] its path) in this machine, with the
  // machine's OS2_* settings and `env`.
  InstallerRun run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) const;

  // The environment a program run in this machine gets.
  std::vector<std::string> machine_environment(const std::vector<std::string>& env) const;

  // Starts the demo installer in real FLTK windows on X display `display`
  // and returns its process id; the transcript grows in transcript_path().
  pid_t start_in_window(const std::string& display, const std::vector<std::string>& env = {}) const;
  fs::path transcript_path() const { return root_ / "transcript"; }

  // The install log's sections, each from its "[" line to the end of the
  // "<End>" line (or the end of the file).
  std::vector<std::string> log_sections() const;

  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// The page-by-page start of every run: beta notice, welcome, licence agreed.
extern const char* const TO_INSTALL_TYPE;
// From the ready page through a completed installation to "Reboot later".
extern const char* const INSTALL_AND_FINISH;

// Paths of the sources the tests use.
std::string demo_file(const std::string& name);
