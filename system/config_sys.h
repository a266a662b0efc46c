// CONFIG.SYS editing: after a completed installation the lines, SET
// variables and path-list entries of header fields 10, 8 and 9 are applied
// to CONFIG.SYS on the boot drive. Every removed, replaced and added line is
// recorded in the install log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file held in memory between read_config_sys and write_config_sys.
// No limit on the number of lines or their length.
struct ConfigTable {
  std::string config_path;         // path read from; empty when it could not be opened
  std::vector<std::string> lines;  // file order, without line terminators
  // The file ended with the end-of-file byte 0x1A; it is written back last.
  bool end_of_file_mark = false;
  // Why the file could not be read or replaced; empty while nothing failed.
  std::string failure;
  // The "<CFRemLine>"/"<CFAddLine>" lines of the edits so far: they reach
  // the install log only once the edited file is on the disk.
  std::vector<std::string> pending_log;
  // The lines as they stand after each edit ("<CFAddLine>" lines): what the
  // person adds by hand when the file cannot be replaced.
  std::vector<std::string> added_lines;
  int32_t count() const { return static_cast<int32_t>(lines.size()); }
};

// The box shown when CONFIG.SYS cannot be changed: the file, the reason and
// the lines to add by hand. The installation goes on.
#define CONFIG_EDIT_FAILED_MESSAGE                                                                 \
  "%s could not be changed: %s.\n\nThe installation goes on without this change. Add these " \
  "lines to %s by hand, then restart the computer:\n\n%s"
// The end-of-file byte some editors write last in CONFIG.SYS.
#define CONFIG_END_OF_FILE_MARK '\x1A'


extern ConfigTable config_table;

// Field 10, 8, 9 applied to "C:\CONFIG.SYS" (boot drive letter). 0 when the
// file was rewritten; 1 when it could not be read or not written: the file
// stays as it was, nothing is logged, and CONFIG_EDIT_FAILED_MESSAGE names
// the file, the reason and the lines the edits would have added (unless the
// file holds them all already).
int apply_config_changes();

// Reads path into config_table. 0, or 1 when the file cannot be opened or
// read (config_table.failure says why). A last byte 0x1A is kept aside.
int read_config_sys(const char* path);

// Removes every line equal to line ignoring letter case, then appends line.
void add_config_line(const char* line);

// Adds "SET name=value" (value substituted); an existing SET statement of the
// variable is replaced in mode 1 and kept otherwise.
void set_config_variable(const char* name, const char* value, int32_t mode);

// Adds value (substituted) as an entry of the "name=" path-list statement
// unless it is contained in it already; appends the statement when missing.
void append_to_path_statement(const char* name, const char* value);

// Writes config_table to path, each line ended by CR LF (then the 0x1A byte
// when the file had one), and empties the table. The new contents are
// written beside path, flushed to the disk and renamed into place, so the
// old file stays whole until the new one is complete. 0, or 1 when the file
// cannot be replaced: a read-only file, a failure to create, write or rename
// (the old file is then untouched; config_table.failure says why).
int write_config_sys(const char* path);
