// DosOpen and the calls on open handles: read, write, seek, size, close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>

#include "cp_internal.h"
#include "handles.h"

namespace os2cp {
namespace {

// Maps OS/2 handles to shared open-file records. next is the first number tried for a new handle,
// and std_added records that handles 0 to 2 were seeded.
struct HandleTable {
  std::mutex lock;
  std::map<HFILE, std::shared_ptr<OpenFile>> files;
  HFILE next = 3;
  bool std_added = false;
};

HandleTable& table() {
  static HandleTable& t = *new HandleTable;  // never destroyed: threads may outlive exit()
  return t;
}

// Handles 0, 1 and 2 are the standard streams, as on OS/2.
void add_standard_locked(HandleTable& t) {
  if (t.std_added) return;
  t.std_added = true;
  for (int fd = 0; fd < 3; ++fd) {
    auto f = std::make_shared<OpenFile>();
    f->fd = fd;
    // The standard descriptors are not closed when their records go away.
    f->owns_fd = false;
    // Handle 0 is read-only, while 1 and 2 are write-only, so DosRead on 1 or 2 is refused.
    f->access = fd == 0 ? OPEN_ACCESS_READONLY : OPEN_ACCESS_WRITEONLY;
    t.files[(HFILE)fd] = f;
  }
}

}  // namespace

// EEXIST, ENOTEMPTY and any errno not listed all map to ERROR_ACCESS_DENIED.
APIRET error_from_errno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EROFS: return ERROR_ACCESS_DENIED;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ACCESS_DENIED;
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Runs when the last shared_ptr to the record drops, so a record another thread still holds keeps
// its descriptor open after DosClose.
OpenFile::~OpenFile() {
  if (fd >= 0 && owns_fd) ::close(fd);
}

HFILE add_handle(std::shared_ptr<OpenFile> file) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  add_standard_locked(t);
  while (t.files.count(t.next) || t.next < 3 || t.next == (HFILE)-1) t.next = t.next < 3 ? 3 : t.next + 1;
  HFILE h = t.next++;
  t.files[h] = std::move(file);
  return h;
}

std::shared_ptr<OpenFile> find_handle(HFILE h) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  add_standard_locked(t);
  auto it = t.files.find(h);
  return it == t.files.end() ? nullptr : it->second;
}

// Removes the entry and hands back the record, so the descriptor closes when the caller's copy
// drops. Handles 0 to 2 can be taken too, and because std_added stays set they are not seeded
// again.
std::shared_ptr<OpenFile> take_handle(HFILE h) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  add_standard_locked(t);
  auto it = t.files.find(h);
  if (it == t.files.end()) return nullptr;
  auto f = it->second;
  t.files.erase(it);
  return f;
}

}  // namespace os2cp

using namespace os2cp;

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  if (!pszFileName || !phf || !pulAction) return ERROR_INVALID_PARAMETER;
  // The access mode is the low three bits, and any value above read-write is refused. The share
  // field is only range-checked against the OPEN_SHARE constants.
  ULONG access = fsOpenMode & 7;
  if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
  ULONG share = fsOpenMode & 0x70;
  if (share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE) return ERROR_INVALID_PARAMETER;
  if (fsOpenMode & OPEN_FLAGS_DASD) return ERROR_ACCESS_DENIED;
  // The low nibble says what to do with an existing file, and the next nibble what to do with a
  // missing one; only create (1) is allowed there. If both are zero, no action applies, so the
  // call is refused.
  ULONG if_exists = fsOpenFlags & 0x0F, if_new = (fsOpenFlags >> 4) & 0x0F;
  if (fsOpenFlags & ~0xFFu || if_exists > OPEN_ACTION_REPLACE_IF_EXISTS || if_new > 1 ||
      (if_exists == 0 && if_new == 0))
    return ERROR_INVALID_PARAMETER;
  if (ulAttribute & ~(ULONG)(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED))
    return ERROR_ACCESS_DENIED;
  // Extended attributes cannot be given at open.
  if (peaop2) return ERROR_EAS_NOT_SUPPORTED;

  std::shared_ptr<OpenFile> dev;
  // Device names are tried first. -1 means the name is no device, so it is resolved as a path.
  int drc = open_device(pszFileName, dev);
  if (drc == NO_ERROR) {
    // A device keeps the requested access and is always reported as existing.
    dev->access = access;
    *phf = add_handle(dev);
    *pulAction = FILE_EXISTED;
    return NO_ERROR;
  }
  if (drc != -1) return (APIRET)drc;

  ResolvedPath p;
  int rc = resolve_path(pszFileName, p);
  if (rc != NO_ERROR) return rc;
  // An empty given list means the name was only a drive root.
  if (p.given.empty()) return ERROR_ACCESS_DENIED;  // a drive's root
  if (!p.parent_is_dir) return ERROR_PATH_NOT_FOUND;

  int oflags = O_CLOEXEC | (access == OPEN_ACCESS_READONLY ? O_RDONLY
                            : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR);
  ULONG action;
  bool created = false;
  if (p.exists) {
    if (S_ISDIR(p.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (if_exists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
    // Replacing truncates, so a read-only file refuses it even when only read access is asked for.
    bool writes = access != OPEN_ACCESS_READONLY || if_exists == OPEN_ACTION_REPLACE_IF_EXISTS;
    // Read-only holds even for root, as on OS/2.
    if (writes && is_readonly(p.host, p.st)) return ERROR_ACCESS_DENIED;
    if (if_exists == OPEN_ACTION_REPLACE_IF_EXISTS) {
      // O_TRUNC needs write access, so a read-only replace opens read-write. The record keeps the
      // requested access, so DosWrite still refuses it.
      if (access == OPEN_ACCESS_READONLY) oflags = (oflags & ~O_ACCMODE) | O_RDWR;
      oflags |= O_TRUNC;
      action = FILE_TRUNCATED;
    } else {
      action = FILE_EXISTED;
    }
  } else {
    if (if_new != 1) return ERROR_OPEN_FAILED;
    // A new file is opened read-write so ftruncate can give it the requested cbFile size.
    if (access == OPEN_ACCESS_READONLY) oflags = (oflags & ~O_ACCMODE) | O_RDWR;
    // A link that leads out of the drive is replaced, never written through.
    if (!replace_link_out(p)) return error_from_errno(errno);
    // O_EXCL and O_NOFOLLOW make the create fail, rather than open or follow a file or link that
    // appeared at the name after resolving.
    oflags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    action = FILE_CREATED;
    created = true;
  }
  int fd = ::open(p.host.c_str(), oflags, 0666);
  if (fd < 0) return error_from_errno(errno);
  auto f = std::make_shared<OpenFile>();
  f->fd = fd;
  f->access = access;
  f->host = p.host;
  f->name = p.last_name();
  // cbFile sizes only created or replaced files. A new file that cannot be sized is removed, while
  // a replaced one stays truncated.
  if (action != FILE_EXISTED && cbFile > 0 && ftruncate(fd, (off_t)cbFile) != 0) {
    APIRET err = error_from_errno(errno);
    if (created) ::unlink(p.host.c_str());
    return err;
  }
  // Attributes are applied only to created or replaced files, and a failure to set them does not
  // fail the open.
  if (action != FILE_EXISTED && ulAttribute) {
    struct stat st;
    if (fstat(fd, &st) == 0) set_attributes(p.host, f->name, st, ulAttribute);
  }
  *phf = add_handle(f);
  *pulAction = action;
  return NO_ERROR;
}

namespace {
// The checks DosRead and DosWrite share: the count's pointer and the buffer
// given, an open handle that is no device, and not opened with
// `refused_access` (write-only for a read, read-only for a write).
APIRET transfer_file(HFILE hFile, const void* buffer, ULONG count, PULONG actual, ULONG refused_access,
                     std::shared_ptr<OpenFile>& f) {
  // A null buffer is allowed only when the count is zero.
  if (!actual || (!buffer && count)) return ERROR_INVALID_PARAMETER;
  f = find_handle(hFile);
  if (!f) return ERROR_INVALID_HANDLE;
  if (f->device) return ERROR_INVALID_FUNCTION;
  // Read-write access passes both checks.
  if (f->access == refused_access) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}
}  // namespace

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  std::shared_ptr<OpenFile> f;
  if (APIRET rc = transfer_file(hFile, pBuffer, cbRead, pcbActual, OPEN_ACCESS_WRITEONLY, f); rc != NO_ERROR)
    return rc;
  // f->io serialises transfers, seeks and size changes on one record, so their file positions do
  // not interleave.
  std::lock_guard<std::mutex> g(f->io);
  ULONG done = 0;
  while (done < cbRead) {
    ssize_t n = ::read(f->fd, static_cast<char*>(pBuffer) + done, cbRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *pcbActual = done;
      // An error after some bytes reports those bytes as success. An error before any byte is a
      // read fault.
      return done ? NO_ERROR : ERROR_READ_FAULT;
    }
    if (n == 0) break;
    done += (ULONG)n;
    // On descriptors 0 to 2, one successful read returns. Other files loop until the count is
    // filled or end of file.
    if (f->fd < 3) break;  // a terminal or pipe delivers what it has
  }
  *pcbActual = done;
  return NO_ERROR;
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
  std::shared_ptr<OpenFile> f;
  if (APIRET rc = transfer_file(hFile, pBuffer, cbWrite, pcbActual, OPEN_ACCESS_READONLY, f); rc != NO_ERROR)
    return rc;
  std::lock_guard<std::mutex> g(f->io);
  ULONG done = 0;
  while (done < cbWrite) {
    ssize_t n = ::write(f->fd, static_cast<const char*>(pBuffer) + done, cbWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *pcbActual = done;
      // A full disk shows as a short count, as on OS/2.
      return (errno == ENOSPC || errno == EDQUOT) ? NO_ERROR : ERROR_WRITE_FAULT;
    }
    // Loops until every byte is written, restarting after EINTR.
    done += (ULONG)n;
  }
  *pcbActual = done;
  return NO_ERROR;
}

APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
  if (!ibActual) return ERROR_INVALID_PARAMETER;
  if (method > FILE_END) return ERROR_INVALID_FUNCTION;
  auto f = find_handle(hFile);
  if (!f) return ERROR_INVALID_HANDLE;
  if (f->device) return ERROR_INVALID_FUNCTION;
  std::lock_guard<std::mutex> g(f->io);
  // FILE_BEGIN counts from 0, FILE_CURRENT from the host position, and FILE_END from the size.
  // With size 100, FILE_END and -10 give 90, while -200 gives ERROR_NEGATIVE_SEEK.
  off_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return ERROR_INVALID_FUNCTION;
  long long target = (long long)base + ib;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  // The new position must fit the ULONG reported back.
  if (target > 0xFFFFFFFFll) return ERROR_INVALID_PARAMETER;
  if (lseek(f->fd, (off_t)target, SEEK_SET) < 0) return ERROR_INVALID_FUNCTION;
  *ibActual = (ULONG)target;
  return NO_ERROR;
}

APIRET DosSetFileSize(HFILE hFile, ULONG cbSize) {
  auto f = find_handle(hFile);
  if (!f) return ERROR_INVALID_HANDLE;
  // Only host files qualify. NUL and the standard streams have descriptors but no host path.
  if (f->device || f->host.empty()) return ERROR_INVALID_FUNCTION;
  if (f->access == OPEN_ACCESS_READONLY) return ERROR_ACCESS_DENIED;
  std::lock_guard<std::mutex> g(f->io);
  // ftruncate cuts the file or extends it with zeros, and the file position does not move.
  if (ftruncate(f->fd, (off_t)cbSize) != 0) return error_from_errno(errno);
  return NO_ERROR;
}

APIRET DosClose(HFILE hFile) {
  auto f = take_handle(hFile);
  if (!f) return ERROR_INVALID_HANDLE;
  return NO_ERROR;  // the host descriptor closes with the last user of the record
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  auto f = find_handle(hf);
  if (!f) return ERROR_INVALID_HANDLE;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (!pInfo) return ERROR_INVALID_PARAMETER;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  // The standard streams and NUL have no host path, so only files opened by name report status.
  if (f->device || f->host.empty()) return ERROR_INVALID_FUNCTION;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return error_from_errno(errno);
  fill_status(f->host, f->name, st, *static_cast<FILESTATUS3*>(pInfo));
  return NO_ERROR;
}
