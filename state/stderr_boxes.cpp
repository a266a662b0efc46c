// Message boxes for the command-line tools: the text goes to standard error.
// show_error_box still records the failure as the installer's box does, so
// code that tests install_state after an error behaves the same in a tool.
#include <cstdarg>
#include <cstdio>

#include "message_box.h"
#include "state.h"

void show_error_box(const char* format, ...) {
  failure_kind = FAILURE_ERROR;
  install_state = INSTALL_ABORTED;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void show_message_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}
