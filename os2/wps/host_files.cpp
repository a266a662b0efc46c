/*
 * Wraps POSIX file calls for the object store: whole-file reads, atomic replacement through a
 * temporary file and rename, recursive directory creation, existence tests, and translation of
 * OS/2 paths through os2_host_path.
 */
#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os2cp.h"

bool write_file_atomically(const std::string& path, const std::string& text, unsigned mode) {
  const std::string temp = path + ".tmp";
  // O_TRUNC clears any temporary file left behind by an earlier failed write.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // fchmod sets the exact mode, because open's mode is reduced by the umask; fsync puts the data
  // on disk before the rename makes the new name point at it.
  if (ok) ok = fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  // On any failure the temporary file is removed and the target keeps its old contents.
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool read_whole_file(const std::string& path, std::string& text) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  text.clear();
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool make_directories(const std::string& path) {
  if (path.empty()) return false;
  if (is_directory(path)) return true;
  size_t slash = path.find_last_of('/');
  // Parents are created first by recursion; slash > 0 stops the recursion at the root, e.g. for
  // "/a" no parent is attempted.
  if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash))) return false;
  // EEXIST is accepted when something else created the directory meanwhile, but only if the path
  // really is a directory.
  return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && is_directory(path));
}

bool is_directory(const std::string& path) {
  struct stat st;
  // stat follows symbolic links here, while path_exists uses lstat, so a dangling link exists but
  // is not a directory.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool host_path_of(const std::string& os2_path, std::string& host) {
  return os2_host_path(os2_path.c_str(), host) == 0;
}
