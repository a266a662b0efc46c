// The two message boxes every user-visible failure goes through. The
// installer shows them with WinMessageBox; the command-line tools link an
// implementation that writes to standard error instead.
#pragma once

// Error icon, system modal. Sets failure_kind = FAILURE_ERROR and
// install_state = INSTALL_ABORTED before the box is shown.
void show_error_box(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Information icon; changes no shared state.
void show_message_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
