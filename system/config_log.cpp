#include "config_log.h"

#include "config_sys.h"

// Kept until the edited file is on the disk (apply_config_changes), so the
// log never records an edit that did not happen.

void log_config_removed(const std::string& line) {
  config_table.pending_log.push_back("<CFRemLine>," + config_table.config_path + "," + line + "\r\n");
}

void log_config_added(const std::string& line) {
  config_table.pending_log.push_back("<CFAddLine>," + config_table.config_path + "," + line + "\r\n");
  config_table.added_lines.push_back(line);
}
