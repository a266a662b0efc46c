// Calls on names: delete, move, directories, path information.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cp_internal.h"

using namespace os2cp;

APIRET DosDelete(PCSZ pszFile) {
  ResolvedPath p;
  int rc = resolve_path(pszFile, p);
  if (rc != NO_ERROR) return rc;
  // missing_error tells a missing file (parent is a folder) from a missing path.
  if (!p.exists) return missing_error(p);
  // Folders go through DosDeleteDir; read-only files are refused before unlink is tried.
  if (S_ISDIR(p.st.st_mode) || is_readonly(p.host, p.st)) return ERROR_ACCESS_DENIED;
  if (::unlink(p.host.c_str()) != 0) return error_from_errno(errno);
  return NO_ERROR;
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
  ResolvedPath from, to;
  int rc = resolve_path(pszOld, from);
  if (rc == NO_ERROR) rc = resolve_path(pszNew, to);
  if (rc != NO_ERROR) return rc;
  if (!from.exists) return missing_error(from);
  // An empty given path is the drive's root, which cannot be moved.
  if (from.given.empty()) return ERROR_ACCESS_DENIED;
  // Each resolved path carries the drive it names, so the two drives are compared directly.
  if (from.drive != to.drive) return ERROR_NOT_SAME_DEVICE;
  if (!to.parent_is_dir) return ERROR_PATH_NOT_FOUND;
  // The same name in another letter case renames in place.
  bool same = to.exists && to.st.st_dev == from.st.st_dev && to.st.st_ino == from.st.st_ino;
  if (to.exists && !same) return ERROR_ACCESS_DENIED;
  std::string target = same ? from.host_parent() + "/" + to.last_name() : to.host;
  // A folder holding a drive's current directory may not be renamed.
  if (S_ISDIR(from.st.st_mode) && holds_current_dir(from.drive, from.actual)) return ERROR_CURRENT_DIRECTORY;
  if (::rename(from.host.c_str(), target.c_str()) != 0) return error_from_errno(errno);
  return NO_ERROR;
}

APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2) {
  if (peaop2) return ERROR_EAS_NOT_SUPPORTED;
  ResolvedPath p;
  int rc = resolve_path(pszDirName, p);
  if (rc != NO_ERROR) return rc;
  if (!p.parent_is_dir) return ERROR_PATH_NOT_FOUND;
  if (p.exists) return ERROR_ACCESS_DENIED;
  // When resolution stopped at a link leading outside the drive, the link is removed first. errno
  // then comes from whichever step failed.
  if (!replace_link_out(p) || ::mkdir(p.host.c_str(), 0777) != 0) return error_from_errno(errno);
  return NO_ERROR;
}

APIRET DosDeleteDir(PCSZ pszDir) {
  ResolvedPath p;
  int rc = resolve_path(pszDir, p);
  if (rc != NO_ERROR) return rc;
  if (!p.exists) return ERROR_PATH_NOT_FOUND;
  // The drive root is refused even though it exists and is a folder.
  if (!S_ISDIR(p.st.st_mode) || p.given.empty()) return ERROR_ACCESS_DENIED;
  if (holds_current_dir(p.drive, p.actual)) return ERROR_CURRENT_DIRECTORY;
  if (::rmdir(p.host.c_str()) != 0) return error_from_errno(errno);
  return NO_ERROR;
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
  if (!pInfoBuf) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  int rc = resolve_path(pszPathName, p);
  if (rc != NO_ERROR) return rc;
  // The full name is built from the given parts, so it is returned even for a path that does not
  // exist.
  if (ulInfoLevel == FIL_QUERYFULLNAME) {
    std::string full = p.full_given();
    // Room is needed for the terminating zero as well.
    if (cbInfoBuf < full.size() + 1) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pInfoBuf, full.c_str(), full.size() + 1);
    return NO_ERROR;
  }
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  // The buffer size is checked before existence, so a short buffer reports overflow even for a
  // missing path.
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  if (!p.exists) return missing_error(p);
  fill_status(p.host, p.last_name(), p.st, *static_cast<FILESTATUS3*>(pInfoBuf));
  return NO_ERROR;
}

APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions) {
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (!pInfoBuf) return ERROR_INVALID_PARAMETER;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  if (flOptions & ~(ULONG)DSPI_WRTTHRU) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  int rc = resolve_path(pszPathName, p);
  if (rc != NO_ERROR) return rc;
  if (!p.exists) return missing_error(p);
  FILESTATUS3 in;
  std::memcpy(&in, pInfoBuf, sizeof in);
  // Times first: a file being made read-only still takes its stamps.
  rc = set_times(p.host, in);
  if (rc != NO_ERROR) return rc;
  struct stat st;
  // Status is read again after the times are set and passed to set_attributes.
  if (stat(p.host.c_str(), &st) != 0) return error_from_errno(errno);
  ULONG attrs = in.attrFile;
  // For a folder, the directory bit in the given attributes is dropped before they are applied.
  if (S_ISDIR(st.st_mode)) attrs &= ~(ULONG)FILE_DIRECTORY;
  return set_attributes(p.host, p.last_name(), st, attrs);
}
