// The two message boxes every user-visible failure goes through. Both format
// their text, then hand it to the display registered at run time: the
// installer registers the Presentation Manager's boxes at start-up, tests a
// recorder; without one the text goes to standard error, which is what the
// command-line tools want.
#pragma once

enum : int { MESSAGE_BOX_ERROR = 0, MESSAGE_BOX_INFORMATION = 1 };

// Shows one formatted text; kind is MESSAGE_BOX_ERROR or
// MESSAGE_BOX_INFORMATION.
using MessageBoxDisplayFn = void (*)(int kind, const char* text);

// Error icon, system modal. Sets failure_kind = FAILURE_ERROR and
// install_state = INSTALL_ABORTED before the box is shown, so a worker that
// tests them after the box closes sees the failure.
void show_error_box(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Information icon; changes no shared state.
void show_message_box(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Null restores the default, standard error.
void set_message_box_display(MessageBoxDisplayFn fn);
