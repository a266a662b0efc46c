// Writing lines to the install log while it is open (install_log_file).
// Each line goes to the file system with one write of its own, so a process
// killed at any moment leaves only whole lines, and every file the log names
// as installed was named before it was created.
#pragma once

#include <cstdint>
#include <cstdio>

// Error box when a line of the running installation cannot be written: the
// log path and the reason. The file is then not created, since the removal
// could never find it.
#define LOG_WRITE_FAILED_MESSAGE "Log file \"%s\" write failed (%s)! Installation aborted!"

// Set when a line could not be written completely (a full disk, a write
// error); stays set for the rest of the run.
extern volatile int32_t log_write_failed;

// Why the first failed line could not be written ("No space left on
// device"), or "" when none failed.
const char* log_write_reason();

// Appends one formatted line (the caller's text carries its CR LF) with a
// single write. 0 when it was written whole or the log is not open, 1 when
// the write failed (log_write_failed is then set).
int write_log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes a stream the log's: no user-space buffer, so nothing waits in the
// process between two lines. The file is opened for appending by the caller.
void use_as_install_log(FILE* file);
