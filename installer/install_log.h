// The install log "C:\OS2\INSTALL\KXINST.LOG" on the boot drive: one section
// per run, appended, never rewritten. Lines end in CR LF and each reaches the
// file system with one write of its own (write_log_line, state/log_line.h).
#pragma once

#include "log_line.h"

// Shown on the finish page when lines of this run could not be written.
#define LOG_INCOMPLETE_MESSAGE                                                                        \
  "The install log \"%s\" lacks lines of this installation: they could not be written (%s). A " \
  "removal that reads the log cannot undo what they record."

// Size of the line buffer used when the log is read back: one read returns
// at most 8195 characters.
#define LOG_LINE_MAX 8196

// Opens install_log_path for appending (mode "ab"), unbuffered. When the
// file does not end with CR LF (a run killed or a disk filled in the middle
// of a line), the broken line is ended first, so the new section's head
// starts a line of its own. 0 on success, 1 when the log cannot be opened
// or that line end cannot be written; the caller reports the failure.
int open_install_log();

// Ends the section with "<End>" (or "<Removed>" then "<End>" when the copied
// files were deleted) and closes the log. Does nothing when it is not open,
// so the file is closed exactly once per run. 0, or 1 when the end lines
// could not be written.
int end_install_log(int files_removed);

// Flushes the log, for a thread that is about to end the process.
void flush_install_log();

// Deletes the files listed in the log's last section of this product and
// version. Sets log_closed first; silent when nothing matches. A section
// head counts only where it starts a line: a piece of a long line that
// happens to begin with "[" is no head.
void remove_installed_files();

// The same for an explicit product name and version (header fields 0 and 1).
void remove_installed_files_of(const char* product_name, const char* product_version);
