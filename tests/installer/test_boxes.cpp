// Message boxes for the in-process tests: recorded, never shown, with the
// shared state changed as the installer's boxes change it.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "message_box.h"
#include "state.h"
#include "test_machine.h"

std::vector<std::string> shown_boxes;

namespace {
std::string format_text(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}
}  // namespace

void show_error_box(const char* format, ...) {
  failure_kind = FAILURE_ERROR;
  install_state = INSTALL_ABORTED;
  va_list args;
  va_start(args, format);
  shown_boxes.push_back("error: " + format_text(format, args));
  va_end(args);
}

void show_message_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  shown_boxes.push_back("message: " + format_text(format, args));
  va_end(args);
}
