/*
 * Appends a removal's section to the install log through a file descriptor. open writes the head,
 * line writes each record, and end writes "<End>", flushes the file to disk and closes it.
 */
#include "removal_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "os2.h"

RemovalLog::~RemovalLog() {
  if (fd_ >= 0) close(fd_);
}

int RemovalLog::write_text(const std::string& text) {
  if (fd_ < 0) return 1;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd_, text.data() + done, text.size() - done);
    // A partial write carries on from where it stopped; a write that returns zero or fails gives
    // 1.
    if (wrote <= 0) return 1;
    done += static_cast<size_t>(wrote);
  }
  return 0;
}

int RemovalLog::open(const char* os2_path, const std::string& product, const std::string& version) {
  fd_ = os2_open(os2_path, O_RDWR | O_APPEND | O_CREAT, 0666);
  if (fd_ < 0) return 1;
  std::string head;
  const off_t size = lseek(fd_, 0, SEEK_END);
  char last = '\n';
  // A failed read of the last byte counts as a line end, so no extra line break is written.
  if (size > 0 && pread(fd_, &last, 1, size - 1) != 1) last = '\n';
  if (last != '\n') head = "\r\n";
  head += "[" + product + "]\r\n<Version>," + version + "\r\n<Remove>\r\n";
  return write_text(head);
}

int RemovalLog::line(const char* tag, const std::string& value) { return write_text(std::string(tag) + "," + value + "\r\n"); }

int RemovalLog::end() {
  int result = write_text("<End>\r\n");
  if (fd_ >= 0) {
    if (fsync(fd_) != 0) result = 1;
    if (close(fd_) != 0) result = 1;
    fd_ = -1;
  }
  return result;
}
