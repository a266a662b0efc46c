#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "log_line.h"
#include "state.h"

volatile int32_t log_write_failed = 0;

namespace {
// errno of the first failed write; 0 while none failed.
int first_failure = 0;
}  // namespace

const char* log_write_reason() { return log_write_failed ? std::strerror(first_failure) : ""; }

void use_as_install_log(FILE* file) {
  if (file) std::setvbuf(file, nullptr, _IONBF, 0);
  install_log_file = file;
}

int write_log_line(const char* format, ...) {
  FILE* log = install_log_file;
  if (!log) return 0;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(line.data(), line.size(), format, args);
  va_end(args);
  if (length <= 0) return 0;
  line.resize(static_cast<size_t>(length));

  // One write per line; a regular file takes it whole unless the disk is
  // full, and then the rest is tried once more to learn the reason.
  const int fd = fileno(log);
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!log_write_failed) first_failure = n < 0 ? errno : ENOSPC;
      log_write_failed = 1;
      return 1;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}
