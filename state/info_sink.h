// The extraction code's informational sink: status lines such as
// "\nProcessing archive: %s\n\n". The installer discards them; a tool may
// route them to standard error with set_info_sink.
#pragma once

#include <cstdarg>

using InfoSinkFn = void (*)(const char* format, va_list args);

void info_sink(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Null restores the default, which discards everything.
void set_info_sink(InfoSinkFn fn);
