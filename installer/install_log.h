// The install log "C:\OS2\INSTALL\KXINST.LOG" on the boot drive: one section
// per run, appended, never rewritten. Lines end in CR LF and are written by
// one formatted write each.
#pragma once

// Size of the line buffer used when the log is read back: one read returns
// at most 8195 characters.
#define LOG_LINE_MAX 8196

// Opens install_log_path for appending (mode "ab"). 0 on success, 1 when it
// cannot be opened; the caller reports the failure.
int open_install_log();

// One formatted write to install_log_file while it is open; nothing otherwise.
// Results are not checked: the log records, it does not guard.
void write_log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the section with "<End>" (or "<Removed>" then "<End>" when the copied
// files were deleted) and closes the log. Does nothing when it is not open,
// so the file is closed exactly once per run.
void end_install_log(int files_removed);

// Flushes the log, for a thread that is about to end the process.
void flush_install_log();

// Deletes the files listed in the log's last section of this product and
// version. Sets log_closed first; silent when nothing matches.
void remove_installed_files();

// The same for an explicit product name and version (header fields 0 and 1).
void remove_installed_files_of(const char* product_name, const char* product_version);
