#include "process_exit.h"

#include <cstdlib>

#include "install_log.h"

void end_process(int code) {
  // The worker may end the process while its log section is open: what it
  // wrote must reach the file.
  flush_install_log();
  std::exit(code);
}
