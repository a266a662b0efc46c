#include "config_log.h"

#include <cstdio>

#include "config_sys.h"
#include "state.h"

// One formatted write per line while the log is open; the log records, it
// does not guard, so the result is not examined.

void log_config_removed(const std::string& line) {
  if (install_log_file != nullptr)
    fprintf(install_log_file, "<CFRemLine>,%s,%s\r\n", config_table.config_path.c_str(), line.c_str());
}

void log_config_added(const std::string& line) {
  if (install_log_file != nullptr)
    fprintf(install_log_file, "<CFAddLine>,%s,%s\r\n", config_table.config_path.c_str(), line.c_str());
}
