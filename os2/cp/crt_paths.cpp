// Run-time library calls over OS/2 paths, with OS/2 file semantics.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cp_internal.h"

namespace os2cp {
namespace {

// Missing-path, drive and network errors all become ENOENT, and any error not listed becomes
// EACCES.
int errno_from_os2(int rc) {
  switch (rc) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY: case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    default: return EACCES;
  }
}

// Lets each check set errno and return -1 in one statement.
int fail(int err) {
  errno = err;
  return -1;
}

}  // namespace
}  // namespace os2cp

using namespace os2cp;

FILE* os2_fopen(const char* os2_path, const char* mode) {
  if (!mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  int flags;
  // A '+' anywhere in the mode means read-write, so "rb+" gives O_RDWR; the first character alone
  // picks create, truncate or append.
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  int fd = os2_open(os2_path, flags, 0666);
  if (fd < 0) return nullptr;
  // If fdopen fails, the descriptor is closed and the errno from fdopen survives the close.
  FILE* file = fdopen(fd, mode);
  if (!file) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return file;
}

int os2_open(const char* os2_path, int flags, int mode) {
  ResolvedPath p;
  int rc = resolve_path(os2_path, p);
  if (rc != NO_ERROR) return fail(errno_from_os2(rc));
  // O_TRUNC counts as writing even with O_RDONLY, so a read-only file is never truncated.
  bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
  if (p.exists) {
    // A directory does not open as a file, for reading either, as on OS/2.
    if (S_ISDIR(p.st.st_mode)) return fail(EISDIR);
    if (writes && is_readonly(p.host, p.st)) return fail(EACCES);
    return ::open(p.host.c_str(), flags | O_CLOEXEC, mode);
  }
  // Missing: created only in a folder of the drive, and a link that leads
  // out of the drive is replaced by the new file instead of written through.
  if (!(flags & O_CREAT)) return fail(ENOENT);
  // An empty component list names the drive's root, which cannot be created as a file.
  if (p.given.empty()) return fail(EACCES);
  if (!p.parent_is_dir) return fail(ENOENT);
  // replace_link_out sets errno itself, so -1 is returned directly.
  if (!replace_link_out(p)) return -1;
  // O_NOFOLLOW makes the open fail instead of following a symbolic link found at the name.
  return ::open(p.host.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
}

int os2_remove(const char* os2_path) {
  ResolvedPath p;
  int rc = resolve_path(os2_path, p);
  if (rc != NO_ERROR) return fail(errno_from_os2(rc));
  if (!p.exists) return fail(ENOENT);
  if (S_ISDIR(p.st.st_mode)) return fail(EISDIR);
  if (is_readonly(p.host, p.st)) return fail(EACCES);
  return ::unlink(p.host.c_str()) == 0 ? 0 : -1;
}

int os2_rename(const char* from, const char* to) {
  ResolvedPath a, b;
  int rc = resolve_path(from, a);
  if (rc == NO_ERROR) rc = resolve_path(to, b);
  if (rc != NO_ERROR) return fail(errno_from_os2(rc));
  if (!a.exists) return fail(ENOENT);
  // Different OS/2 drives give EXDEV, even when both sit on one host file system.
  if (a.drive != b.drive) return fail(EXDEV);
  if (!b.parent_is_dir) return fail(ENOENT);
  bool same = b.exists && b.st.st_dev == a.st.st_dev && b.st.st_ino == a.st.st_ino;
  std::string target = b.host;
  // When b is another name of the same file (same device and inode), its host path may be the
  // source's own. The target is rebuilt from the source's folder and b's last name instead.
  if (same) {
    target = a.host_parent() + "/" + b.last_name();
  } else if (b.exists && is_readonly(b.host, b.st)) {
    return fail(EACCES);  // a read-only file is not renamed over
  }
  return ::rename(a.host.c_str(), target.c_str()) == 0 ? 0 : -1;
}

int os2_mkdir(const char* os2_path) {
  int rc = (int)DosCreateDir(os2_path, nullptr);
  if (rc == NO_ERROR) return 0;
  ResolvedPath p;
  // Any failure of DosCreateDir on a name that already exists is reported as EEXIST; other
  // failures keep their mapped errno.
  if (resolve_path(os2_path, p) == NO_ERROR && p.exists) return fail(EEXIST);
  return fail(errno_from_os2(rc));
}

int os2_rmdir(const char* os2_path) {
  ResolvedPath p;
  int rc = resolve_path(os2_path, p);
  if (rc != NO_ERROR) return fail(errno_from_os2(rc));
  if (!p.exists) return fail(ENOENT);
  if (!S_ISDIR(p.st.st_mode)) return fail(ENOTDIR);
  // A drive's root, or a directory that is a current directory of its drive, gives EBUSY.
  if (p.given.empty() || holds_current_dir(p.drive, p.actual)) return fail(EBUSY);
  return ::rmdir(p.host.c_str()) == 0 ? 0 : -1;
}

int os2_access(const char* os2_path, int mode) {
  ResolvedPath p;
  int rc = resolve_path(os2_path, p);
  if (rc != NO_ERROR) return fail(errno_from_os2(rc));
  if (!p.exists) return fail(ENOENT);
  // Beyond existence, only W_OK is checked: any existing name passes R_OK and X_OK.
  if ((mode & W_OK) && is_readonly(p.host, p.st)) return fail(EACCES);
  return 0;
}
