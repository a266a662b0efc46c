/*
 * Reads a file named by a setting into a string in 64 KiB blocks and sorts the outcome into Read,
 * Missing, Folder or TooLarge. setting_file_problem turns the outcome into a one-line message.
 * Apart from Read, every outcome leaves the text empty.
 */
#include "setting_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SettingFile read_setting_file(const std::string& path, size_t limit, std::string* text, std::string* why) {
  text->clear();
  why->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = strerror(errno);
    return SettingFile::Missing;
  }
  struct stat st;
  // Opening a folder read-only succeeds, so fstat tells it apart; an fstat failure is not treated
  // as an error.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return SettingFile::Folder;
  }
  // The count read decides, not the file's size: devices and pipes have
  // none to trust. At most one block past the bound is ever held.
  const size_t step = 65536;
  for (;;) {
    size_t have = text->size();
    text->resize(have + step);
    ssize_t n = read(fd, text->data() + have, step);
    // errno is saved before the shrinking resize, so the read's error is the one examined.
    int error = errno;
    // The string grows by one block for the read, then shrinks to the bytes actually read.
    text->resize(have + (n > 0 ? (size_t)n : 0));
    if (n < 0 && error == EINTR) continue;
    if (n < 0) {
      *why = strerror(error);
      close(fd);
      text->clear();
      return SettingFile::Missing;
    }
    if (n == 0) break;
    // With a limit of 65536, a 65536-byte file reads 65536 bytes, then 0, and is Read. A
    // 65537-byte file reaches 65537 on the second read and is TooLarge.
    if (text->size() > limit) {
      close(fd);
      text->clear();
      return SettingFile::TooLarge;
    }
  }
  close(fd);
  return SettingFile::Read;
}

std::string setting_file_problem(const char* setting, const std::string& path, SettingFile result, size_t limit,
                                 const std::string& why) {
  std::string head = std::string(setting) + ": \"" + path + "\" ";
  switch (result) {
    case SettingFile::Read: return "";
    case SettingFile::Missing: return head + "cannot be read: " + why;
    case SettingFile::Folder: return head + "is a folder; name a file";
    case SettingFile::TooLarge:
      // The KiB figure rounds down; for example, a 1500-byte limit shows as 1 KiB.
      return head + "is larger than " + std::to_string(limit / 1024) + " KiB (or does not end); name a smaller file";
  }
  // Reached only for a value outside the enum.
  return "";
}
