// A throw-away OS/2 machine for one test: drive folders (C: and D: unless
// told otherwise) below a fresh temporary folder, HOME inside it, and the
// platform layer pointed at them. Every OS2_* setting the process had is cleared when the machine is
// made and put back when it goes, so no test (and no failed assertion) leaves
// a setting behind for the next one. Programs started with run_program
// inherit the machine's settings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "temp_folder.h"

// Options of scripts/make-sandbox.sh for a machine furnished as an installed
// system, e.g. {"--boot", "D"}.
struct Furnished {
  std::vector<std::string> options;
};

class TestMachine {
 public:
  // boot is the boot drive (OS2_BOOT_DRIVE); its folder is made with those
  // of the drives named.
  explicit TestMachine(char boot = 'C', const std::string& drives = "CD");
  // A machine with drives C: and D: that furnish() has furnished.
  explicit TestMachine(const Furnished& furnished);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // Maps a drive letter to a folder of its own (made when missing) and
  // returns that folder.
  std::string drive(char letter);
  // Writes what make-sandbox.sh writes (the boot drive's SYSLEVEL.OS2 and
  // CONFIG.SYS) with the script's options, e.g. {"--version", "4.0"}, and
  // takes the settings it prints. False (with a test failure) when it fails.
  bool furnish(const std::vector<std::string>& options = {});

  // Host path of an OS/2 path "X:\\...": an existing entry is found whatever
  // its letter case, as the layer finds it; a missing one is spelt as given.
  std::string host(const std::string& os2_path) const;
  void write(const std::string& os2_path, const std::string& bytes) const;
  std::string read(const std::string& os2_path) const;
  bool exists(const std::string& os2_path) const;

  // The folder holding the drives, HOME and the scratch folder.
  const std::string& root() const { return folder_.path(); }
  // Path of an entry in a scratch folder beside the drives (descriptions,
  // package trees, response files).
  std::string work(const std::string& name) const;

 private:
  TempFolder folder_;
  std::vector<std::pair<std::string, std::string>> saved_;  // settings the process had before
};
