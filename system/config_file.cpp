// Reading CONFIG.SYS into the table and replacing it with the edited table.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config_sys.h"
#include "os2.h"

ConfigTable config_table;

namespace {
// The reason of a failed open, read, write or rename, in the person's words.
std::string reason_of(int error) {
  switch (error) {
    case ENOENT: return "the file does not exist";
    case EISDIR: return "it is a folder, not a file";
    case ENOSPC: return "the disk is full";
    case EACCES: case EPERM: return "access is denied";
    default: return std::strerror(error);
  }
}
}  // namespace

int read_config_sys(const char* path) {
  config_table.config_path = path;
  config_table.lines.clear();
  config_table.end_of_file_mark = false;
  config_table.failure.clear();
  FILESTATUS3 status{};
  const bool folder = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
                      (status.attrFile & FILE_DIRECTORY) != 0;
  FILE* file = folder ? nullptr : os2_fopen(path, "rb");
  if (file == nullptr) {
    config_table.failure = reason_of(folder ? EISDIR : errno);
    config_table.config_path.clear();
    return 1;
  }
  // A line ends at LF; the CRs before it belong to the terminator. A CR
  // elsewhere is part of the line's text and stays, and a line has no
  // length limit, so nothing of the file is cut off or split.
  std::string line;
  bool pending = false;
  int c;
  while ((c = getc(file)) != EOF) {
    if (c == '\n') {
      while (!line.empty() && line.back() == '\r') line.pop_back();
      config_table.lines.push_back(std::move(line));
      line.clear();
      pending = false;
    } else {
      line += static_cast<char>(c);
      pending = true;
    }
  }
  if (ferror(file)) {
    config_table.failure = reason_of(errno);
    config_table.config_path.clear();
    config_table.lines.clear();
    fclose(file);
    return 1;
  }
  // The end-of-file byte stays last: the added lines go in front of it.
  if (pending && line.back() == CONFIG_END_OF_FILE_MARK) {
    config_table.end_of_file_mark = true;
    line.pop_back();
    pending = !line.empty();
  }
  if (pending) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    config_table.lines.push_back(std::move(line));
  }
  fclose(file);
  return 0;
}

namespace {

bool is_read_only(const char* path) {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return false;
  return (status.attrFile & FILE_READONLY) != 0;
}

// Forces the file's data to the disk before it replaces the old file.
bool flush_to_disk(FILE* file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

// Makes the rename itself durable.
void sync_directory_of(const char* path) {
  std::string host;
  if (os2_host_path(path, host) != 0) return;
  size_t slash = host.rfind('/');
  std::string dir = (slash == std::string::npos) ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// False with config_table.failure set when the new contents could not be
// written whole.
bool write_lines(const char* temp_path) {
  FILE* file = os2_fopen(temp_path, "wb");
  if (file == nullptr) {
    config_table.failure = reason_of(errno);
    return false;
  }
  bool ok = true;
  for (const std::string& line : config_table.lines) {
    if (fwrite(line.data(), 1, line.size(), file) != line.size() || fwrite("\r\n", 1, 2, file) != 2) {
      ok = false;
      break;
    }
  }
  if (ok && config_table.end_of_file_mark) ok = fputc(CONFIG_END_OF_FILE_MARK, file) != EOF;
  if (ok) ok = flush_to_disk(file);
  if (!ok) config_table.failure = reason_of(errno);
  if (fclose(file) != 0 && ok) {
    config_table.failure = reason_of(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

int write_config_sys(const char* path) {
  int result = 1;
  // OS/2 refuses to delete a read-only CONFIG.SYS; it stays as it is.
  if (is_read_only(path)) {
    config_table.failure = "the file is read-only";
  } else {
    const std::string temp_path = std::string(path) + ".new";
    os2_remove(temp_path.c_str());
    if (!write_lines(temp_path.c_str())) {
      os2_remove(temp_path.c_str());
    } else if (os2_rename(temp_path.c_str(), path) != 0) {
      config_table.failure = reason_of(errno);
      os2_remove(temp_path.c_str());
    } else {
      sync_directory_of(path);
      result = 0;
    }
  }
  config_table.lines.clear();
  config_table.lines.shrink_to_fit();
  return result;
}
