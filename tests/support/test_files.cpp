/*
 * Reads and writes whole host files in binary mode, so CR LF and other bytes pass through
 * unchanged.
 */
#include "test_files.h"

#include <utime.h>

#include <filesystem>
#include <fstream>
#include <iterator>

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unopenable file leaves the stream failed, which yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes, long mtime) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  // The temporary stream is flushed and closed at the end of this statement, before utime sets the
  // time.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  if (mtime != 0) {
    // Access and modification times are both set to mtime.
    const utimbuf times = {mtime, mtime};
    utime(path.c_str(), &times);
  }
}

void write_program(const std::string& path, const std::string& bytes) {
  write_file(path, bytes);
  // Replaces all permission bits, leaving exactly owner read, write and run.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}
