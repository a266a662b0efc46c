/*
 * Formats message-box text into a string of any length and hands it, with its kind, to the display
 * registered at run time, or to standard error when none is. show_error_box records the failure
 * before the box opens.
 */
#include "message_box.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "state.h"

namespace {

// Boxes are shown from the worker thread too.
std::atomic<MessageBoxDisplayFn> current_display{nullptr};

void display_on_stderr(int, const char* text) {
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
}

// The text is formatted whole, whatever its length.
std::string format_text(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // A null buffer makes vsnprintf only measure. The copy is used so args stays fresh for the real
  // write, and a zero or negative length gives an empty text.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  // One byte more for the terminator vsnprintf writes; resize then drops it.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

void display(int kind, const std::string& text) {
  // Loaded once, so a concurrent set_message_box_display cannot change the function between the
  // test and the call.
  MessageBoxDisplayFn fn = current_display.load();
  (fn ? fn : display_on_stderr)(kind, text.c_str());
}

}  // namespace

void show_error_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  // Set before the display call, which may block until the box closes.
  failure_kind = FAILURE_ERROR;
  set_install_state(INSTALL_ABORTED);
  display(MESSAGE_BOX_ERROR, text);
}

void show_message_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  display(MESSAGE_BOX_INFORMATION, text);
}

void set_message_box_display(MessageBoxDisplayFn fn) { current_display.store(fn); }
