#include "process_exit.h"

#include <cstdio>
#include <cstdlib>

#include "install_log.h"

void end_process(InstallerExit code) {
  // The worker may end the process while its log section is open: what it
  // wrote must reach the file. Every stream is flushed here, and the process
  // ends without running the calling thread's thread-local destructors, which
  // would take its message queue down while the dialog thread still waits.
  flush_install_log();
  std::fflush(nullptr);
  std::_Exit(code);
}
