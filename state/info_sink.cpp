/*
 * Forwards formatted status lines to a replaceable sink; with no sink set, each call does nothing.
 */
#include "info_sink.h"

namespace {
InfoSinkFn current_sink = nullptr;
}

void info_sink(const char* format, ...) {
  InfoSinkFn fn = current_sink;
  if (!fn) return;
  va_list args;
  va_start(args, format);
  fn(format, args);
  va_end(args);
}

void set_info_sink(InfoSinkFn fn) { current_sink = fn; }
