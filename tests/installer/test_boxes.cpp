// Message boxes for the in-process tests: recorded, with the shared state
// changed as the installer's boxes change it.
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
  char buffer[4096];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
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
