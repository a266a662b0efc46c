// File attributes and time stamps in OS/2 form. Read-only is the host's
// owner write bit (so host tools see it too); hidden, system, archive and the
// creation time live in user extended attributes where the file system has
// them. A name that begins with a dot is always hidden.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "cp_internal.h"

namespace os2cp {
namespace {

// The attribute value is one byte of OS/2 attribute bits. The creation value is four bytes: FDATE
// then FTIME, each little-endian.
const char kAttrEa[] = "user.os2.attr";
const char kCtimeEa[] = "user.os2.ctime";

// "." and ".." are excluded, so those listing entries are not marked hidden.
bool dot_name(const std::string& name) { return !name.empty() && name[0] == '.' && name != "." && name != ".."; }

// A missing attribute, a file system without user attributes, or any read error all give 0.
ULONG ea_attributes(const std::string& host) {
  unsigned char b = 0;
  if (getxattr(host.c_str(), kAttrEa, &b, 1) == 1) return b;
  return 0;
}

// Saturates at 0xFFFFFFFF, so a larger size reports that value instead of wrapping.
ULONG clamp32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (ULONG)v; }

// Uses the stored creation value if it decodes, then the host birth time where the file system
// reports one, and otherwise the modification time.
time_t birth_time(const std::string& host, const struct stat& st) {
  unsigned char raw[4];
  if (getxattr(host.c_str(), kCtimeEa, raw, 4) == 4) {
    // The bytes are assembled little-endian whatever the host order, then copied bit for bit into
    // the bit-field structs, matching the layout set_times stores.
    USHORT dw = (USHORT)(raw[0] | raw[1] << 8), tw = (USHORT)(raw[2] | raw[3] << 8);
    FDATE d;
    FTIME t;
    std::memcpy(&d, &dw, 2);
    std::memcpy(&t, &tw, 2);
    time_t out;
    if (fdate_to_time(d, t, out)) return out;
  }
  struct statx sx;
  if (statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return (time_t)sx.stx_btime.tv_sec;
  return st.st_mtime;
}

bool nonzero(FDATE d, FTIME t) {
  USHORT a, b;
  std::memcpy(&a, &d, 2);
  std::memcpy(&b, &t, 2);
  return a != 0 || b != 0;
}

}  // namespace

bool time_to_fdate(time_t t, FDATE& d, FTIME& tm) {
  struct tm lt;
  if (!localtime_r(&t, &lt)) return false;
  // FDATE years count from 1980 and are clamped to 0 through 127. Earlier times become 1980-01-01
  // 00:00:00, and later ones become 2107-12-31 23:59:58. Seconds are halved, so 37 s is stored as
  // 18 and reads back as 36.
  int year = lt.tm_year + 1900 - 1980;
  if (year < 0) year = 0, lt.tm_mon = 0, lt.tm_mday = 1, lt.tm_hour = lt.tm_min = lt.tm_sec = 0;
  if (year > 127) year = 127, lt.tm_mon = 11, lt.tm_mday = 31, lt.tm_hour = 23, lt.tm_min = 59, lt.tm_sec = 58;
  d.year = (USHORT)year;
  d.month = (USHORT)(lt.tm_mon + 1);
  d.day = (USHORT)lt.tm_mday;
  tm.hours = (USHORT)lt.tm_hour;
  tm.minutes = (USHORT)lt.tm_min;
  tm.twosecs = (USHORT)(lt.tm_sec / 2);
  return true;
}

bool fdate_to_time(FDATE d, FTIME t, time_t& out) {
  // Rejects fields out of range. The day is not checked against the month, and mktime carries a
  // day past the month's end into the next month.
  if (d.month < 1 || d.month > 12 || d.day < 1 || t.hours > 23 || t.minutes > 59 || t.twosecs > 29)
    return false;
  struct tm lt {};
  // tm_year counts from 1900, so adding 80 converts the 1980-based year. tm_isdst of -1 lets
  // mktime decide daylight saving.
  lt.tm_year = d.year + 80;
  lt.tm_mon = d.month - 1;
  lt.tm_mday = d.day;
  lt.tm_hour = t.hours;
  lt.tm_min = t.minutes;
  lt.tm_sec = t.twosecs * 2;
  lt.tm_isdst = -1;
  time_t r = mktime(&lt);
  if (r == (time_t)-1) return false;
  out = r;
  return true;
}

// For a file, read-only is only the missing owner write bit. For a directory, it comes from the
// attribute value, and its mode is left alone.
bool is_readonly(const std::string& host, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return (ea_attributes(host) & FILE_READONLY) != 0;
  return (st.st_mode & S_IWUSR) == 0;
}

ULONG query_attributes(const std::string& host, const std::string& name, const struct stat& st) {
  // Only hidden, system and archived come from the stored byte. Read-only comes through
  // is_readonly, and hidden is also set by a dot name.
  ULONG a = ea_attributes(host) & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  if (is_readonly(host, st)) a |= FILE_READONLY;
  if (dot_name(name)) a |= FILE_HIDDEN;
  if (S_ISDIR(st.st_mode)) a |= FILE_DIRECTORY;
  return a;
}

int set_attributes(const std::string& host, const std::string& name, const struct stat& st,
                   ULONG attributes) {
  // Any bit beyond these five is invalid. The directory bit is accepted only on a directory, and
  // it is never stored.
  if (attributes & ~(ULONG)(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED))
    return ERROR_INVALID_PARAMETER;
  bool dir = S_ISDIR(st.st_mode);
  if (!dir && (attributes & FILE_DIRECTORY)) return ERROR_ACCESS_DENIED;
  ULONG kept = attributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  if (dir) kept |= attributes & FILE_READONLY;
  // Hidden on a dot name is not stored, so clearing it has no effect on such a name.
  if (dot_name(name)) kept &= ~(ULONG)FILE_HIDDEN;  // the name says it already
  // An empty set removes the attribute value instead of storing zero. A value that is already
  // missing, or unsupported attributes, both count as done.
  if (kept) {
    unsigned char b = (unsigned char)kept;
    if (setxattr(host.c_str(), kAttrEa, &b, 1, 0) != 0)
      return (errno == ENOTSUP || errno == EOPNOTSUPP) ? ERROR_EAS_NOT_SUPPORTED : ERROR_ACCESS_DENIED;
  } else if (removexattr(host.c_str(), kAttrEa) != 0 && errno != ENODATA && errno != ENOTSUP &&
             errno != EOPNOTSUPP) {
    return ERROR_ACCESS_DENIED;
  }
  if (!dir) {
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits, but clearing it restores only the owner's:
    // 0664 becomes 0444, which becomes 0644.
    mode_t want = (attributes & FILE_READONLY) ? (mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH))
                                               : (mode | S_IWUSR);
    if (want != mode && chmod(host.c_str(), want) != 0) return ERROR_ACCESS_DENIED;
  }
  return NO_ERROR;
}

void fill_status(const std::string& host, const std::string& name, const struct stat& st,
                 FILESTATUS3& out) {
  std::memset(&out, 0, sizeof out);
  time_to_fdate(birth_time(host, st), out.fdateCreation, out.ftimeCreation);
  time_to_fdate(st.st_atime, out.fdateLastAccess, out.ftimeLastAccess);
  time_to_fdate(st.st_mtime, out.fdateLastWrite, out.ftimeLastWrite);
  bool dir = S_ISDIR(st.st_mode);
  out.cbFile = dir ? 0 : clamp32((unsigned long long)st.st_size);
  // Directories report 0 for both sizes. Allocation is st_blocks counted in 512-byte units.
  out.cbFileAlloc = dir ? 0 : clamp32((unsigned long long)st.st_blocks * 512ull);
  out.attrFile = query_attributes(host, name, st);
}

// Every nonzero stamp is validated before anything changes, so a bad creation date leaves the
// access and write times untouched.
int set_times(const std::string& host, const FILESTATUS3& in) {
  struct timespec ts[2];
  // UTIME_OMIT leaves a stamp as it is, so utimensat changes only the nonzero stamps and is
  // skipped when there are none.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_nsec = UTIME_OMIT;
  time_t t;
  // A zero date and time leaves that stamp as it is, as on OS/2.
  if (nonzero(in.fdateLastAccess, in.ftimeLastAccess)) {
    if (!fdate_to_time(in.fdateLastAccess, in.ftimeLastAccess, t)) return ERROR_INVALID_PARAMETER;
    ts[0].tv_sec = t;
    ts[0].tv_nsec = 0;
  }
  if (nonzero(in.fdateLastWrite, in.ftimeLastWrite)) {
    if (!fdate_to_time(in.fdateLastWrite, in.ftimeLastWrite, t)) return ERROR_INVALID_PARAMETER;
    ts[1].tv_sec = t;
    ts[1].tv_nsec = 0;
  }
  bool creation = nonzero(in.fdateCreation, in.ftimeCreation);
  if (creation && !fdate_to_time(in.fdateCreation, in.ftimeCreation, t)) return ERROR_INVALID_PARAMETER;
  if ((ts[0].tv_nsec != UTIME_OMIT || ts[1].tv_nsec != UTIME_OMIT) &&
      utimensat(AT_FDCWD, host.c_str(), ts, 0) != 0)
    return ERROR_ACCESS_DENIED;
  if (creation) {
    USHORT dw, tw;
    std::memcpy(&dw, &in.fdateCreation, 2);
    std::memcpy(&tw, &in.ftimeCreation, 2);
    unsigned char raw[4] = {(unsigned char)dw, (unsigned char)(dw >> 8), (unsigned char)tw,
                            (unsigned char)(tw >> 8)};
    // Without extended attributes the host keeps its own birth time; the
    // other stamps are set all the same.
    setxattr(host.c_str(), kCtimeEa, raw, 4, 0);
  }
  return NO_ERROR;
}

// Copies the two stored values byte for byte to the opened destination. Missing values, values
// over 16 bytes and failed writes are skipped without an error.
void copy_os2_metadata(const std::string& from, int to_fd) {
  for (const char* ea : {kAttrEa, kCtimeEa}) {
    unsigned char buf[16];
    ssize_t n = getxattr(from.c_str(), ea, buf, sizeof buf);
    if (n > 0) fsetxattr(to_fd, ea, buf, (size_t)n, 0);
  }
}

}  // namespace os2cp
