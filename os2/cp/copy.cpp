// DosCopy and DosReplaceModule.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cp_internal.h"

namespace os2cp {
namespace {

bool copy_bytes(int in, int out) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, (size_t)(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// A file written without a name (O_TMPFILE) shows up in the folder only when
// it is linked in, so a process killed while copying leaves nothing behind.
// Folders whose file system cannot hold such a file get a hidden named one.
// Linking one in goes through /proc (below), so without /proc: -1.
int open_unnamed(const std::string& folder) {
  static const bool have_proc = ::access("/proc/self/fd", X_OK) == 0;
  if (!have_proc) return -1;
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Gives the unnamed file open as fd the name path; false with errno set.
// Through /proc, as linkat's AT_EMPTY_PATH needs a privilege.
bool link_unnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts the finished unnamed file in place of target: linked straight to its
// name when that is free (nothing but the complete file ever carries it),
// otherwise linked to a hidden name and renamed over the old target, which
// is replaced whole. Returns 0 or an errno value.
int place_unnamed(int fd, const std::string& folder, const std::string& target) {
  if (link_unnamed(fd, target)) return 0;
  if (errno != EEXIST) return errno;
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string tmp = folder + "/.os2copy." + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    if (!link_unnamed(fd, tmp)) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
      const int e = errno;
      ::unlink(tmp.c_str());
      return e;
    }
    return 0;
  }
  return EEXIST;
}

// Copies one file. The new content is written beside the target and put in
// place only when complete, so a failed copy leaves the old target intact.
APIRET copy_file(const ResolvedPath& from, const ResolvedPath& to, ULONG option) {
  int in = ::open(from.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return error_from_errno(errno);
  const std::string folder = to.host_parent();
  std::string tmp;  // the hidden name, when the file has one while written
  int out = open_unnamed(folder);
  if (out < 0) {
    tmp = folder + "/.os2copy.XXXXXX";
    out = mkostemp(tmp.data(), O_CLOEXEC);
  }
  if (out < 0) {
    APIRET e = error_from_errno(errno);
    ::close(in);
    return e;
  }
  bool ok = true;
  if ((option & DCPY_APPEND) && to.exists) {
    int old = ::open(to.host.c_str(), O_RDONLY | O_CLOEXEC);
    ok = old >= 0 && copy_bytes(old, out);
    if (old >= 0) ::close(old);
  }
  ok = ok && copy_bytes(in, out);
  ::close(in);
  struct timespec times[2] = {from.st.st_atim, from.st.st_mtim};
  if (ok && !(option & DCPY_APPEND)) futimens(out, times);
  if (ok) fchmod(out, from.st.st_mode & 07777);
  if (ok && !(option & DCPY_APPEND)) copy_os2_metadata(from.host, out);
  if (tmp.empty()) {
    // Linked while still open: the name points at the finished content.
    // Write errors showed in write(); only network file systems report them
    // at close, and those cannot hold unnamed files (the named path below).
    const int placed = ok ? place_unnamed(out, folder, to.host) : 0;
    if (::close(out) != 0) ok = false;
    if (!ok) return ERROR_DISK_FULL;
    return placed == 0 ? NO_ERROR : error_from_errno(placed);
  }
  if (::close(out) != 0) ok = false;
  if (!ok || ::rename(tmp.c_str(), to.host.c_str()) != 0) {
    APIRET e = ok ? error_from_errno(errno) : ERROR_DISK_FULL;
    ::unlink(tmp.c_str());
    return e;
  }
  return NO_ERROR;
}

}  // namespace
}  // namespace os2cp

using namespace os2cp;

APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption) {
  if (ulOption & ~(ULONG)(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS)) return ERROR_INVALID_PARAMETER;
  ResolvedPath from, to;
  int rc = resolve_path(pszSource, from);
  if (rc == NO_ERROR) rc = resolve_path(pszTarget, to);
  if (rc != NO_ERROR) return rc;
  if (!from.exists) return missing_error(from);
  if (S_ISDIR(from.st.st_mode)) return ERROR_ACCESS_DENIED;  // trees are not copied here
  if (!to.parent_is_dir) return ERROR_PATH_NOT_FOUND;
  if (to.exists) {
    if (S_ISDIR(to.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (to.st.st_dev == from.st.st_dev && to.st.st_ino == from.st.st_ino) return ERROR_ACCESS_DENIED;
    if (!(ulOption & (DCPY_EXISTING | DCPY_APPEND))) return ERROR_ACCESS_DENIED;
    if (is_readonly(to.host, to.st)) return ERROR_ACCESS_DENIED;
  }
  return copy_file(from, to, ulOption);
}

APIRET DosReplaceModule(PCSZ pszOldModule, PCSZ pszNewModule, PCSZ pszBackupModule) {
  if (!pszOldModule) return ERROR_INVALID_PARAMETER;
  ResolvedPath old;
  int rc = resolve_path(pszOldModule, old);
  if (rc != NO_ERROR) return rc;
  // Linux holds no lock on a file that is in use, so releasing the module
  // needs nothing; a new module and a backup are handled by copies.
  if (!pszNewModule) return NO_ERROR;
  if (!old.exists) return missing_error(old);
  if (pszBackupModule) {
    rc = DosCopy(pszOldModule, pszBackupModule, DCPY_EXISTING);
    if (rc != NO_ERROR) return rc;
  }
  return DosCopy(pszNewModule, pszOldModule, DCPY_EXISTING);
}
