// Writing a whole buffer to a file descriptor: write() may take only part of
// it (a signal, a pipe, a full disk's last bytes), so the rest is written on.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// True when all n bytes were written; false on an error (errno tells).
inline bool write_all(int fd, const uint8_t* bytes, size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, bytes, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}
