// Ending the process from any thread with one of the installer's exit codes
// (the README's table of exit codes; code 2 is the payload reader's).
#pragma once

enum InstallerExit : int {
  // A start-up check refused the system, the installer could not open its
  // own file, or the install log could not be opened.
  kExitRefused = 1,
  // "Could not load all required variables!": the header has no end.
  kExitHeaderIncomplete = 3,
  // Too little free space on the boot drive.
  kExitLowDiskSpace = 4,
};

// Flushes the install log, then ends the whole process with `code`.
[[noreturn]] void end_process(InstallerExit code);
