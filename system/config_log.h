// The install-log lines of CONFIG.SYS editing, held in config_table until
// the edited file has replaced the old one.
#pragma once

#include <string>

// "<CFRemLine>,path,line": a line before it is removed or replaced.
void log_config_removed(const std::string& line);

// "<CFAddLine>,path,line": a line after it is added or replaced.
void log_config_added(const std::string& line);
