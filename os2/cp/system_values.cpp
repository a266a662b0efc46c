// DosQueryFSInfo, DosQuerySysInfo, DosError and DosSleep.
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "cp_internal.h"

namespace os2cp {
namespace {

// Values above 32 bits report as 0xFFFFFFFF instead of wrapping.
ULONG clamp32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (ULONG)v; }

// Drive geometry in 512-byte sectors; the sectors per unit grow until the
// unit counts fit into 32 bits, so large drives report their full size.
void describe(unsigned long long total_bytes, unsigned long long free_bytes, unsigned long long unit,
              FSALLOCATE& out) {
  // Each unit holds at least one 512-byte sector, so cSectorUnit is never 0.
  if (unit < 512) unit = 512;
  while (total_bytes / unit > 0xFFFFFFFFull || free_bytes / unit > 0xFFFFFFFFull) unit *= 2;
  out.idFileSystem = 0;
  out.cbSector = 512;
  out.cSectorUnit = (ULONG)(unit / 512);
  out.cUnit = clamp32(total_bytes / unit);
  out.cUnitAvail = clamp32(free_bytes / unit);
}

ULONG error_mode = FERR_ENABLEHARDERR;

}  // namespace
}  // namespace os2cp

using namespace os2cp;

APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf) {
  if (infolevel != FSIL_ALLOC) return ERROR_INVALID_LEVEL;
  if (!pBuf) return ERROR_INVALID_PARAMETER;
  if (cbBuf < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
  if (disknum > 26) return ERROR_INVALID_DRIVE;
  // 0 is the current drive; 1 to 26 name A: to Z:.
  int drive = disknum == 0 ? current_drive() : (int)disknum;
  std::string root;
  int rc = drive_root(drive, root);
  if (rc != NO_ERROR) return rc;
  struct statvfs vfs;
  if (statvfs(root.c_str(), &vfs) != 0) return ERROR_NOT_READY;
  // POSIX counts f_blocks and f_bavail in f_frsize units; f_bsize stands in when f_frsize is 0.
  unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  unsigned long long total = (unsigned long long)vfs.f_blocks * unit;
  // f_bavail is the space an unprivileged user may use, not every free block.
  unsigned long long avail = (unsigned long long)vfs.f_bavail * unit;
  unsigned long long mb;
  // An override of the free space replaces the measured value. The total is raised to match, so
  // free never exceeds it.
  if (free_mb_override(drive, mb)) {
    avail = mb * 1048576ull;
    if (total < avail) total = avail;
  }
  FSALLOCATE out{};
  describe(total, avail, unit, out);
  std::memcpy(pBuf, &out, sizeof out);
  return NO_ERROR;
}

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  if (iStart < 1 || iLast > QSV_MAX || iStart > iLast || !pBuf) return ERROR_INVALID_PARAMETER;
  // One ULONG per index: indexes 5 to 7 need 12 bytes and fill out[0] to out[2].
  if (cbBuf < (iLast - iStart + 1) * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
  struct sysinfo si {};
  sysinfo(&si);
  // mem_unit is the byte size of each sysinfo memory count; 0 is treated as 1.
  unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
  timespec mono{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  unsigned long long now = (unsigned long long)std::time(nullptr);
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  ULONG* out = static_cast<ULONG*>(pBuf);
  for (ULONG i = iStart; i <= iLast; ++i) {
    ULONG v = 0;
    switch (i) {
      case QSV_MAX_PATH_LENGTH: v = CCHMAXPATH; break;
      case QSV_MAX_TEXT_SESSIONS: v = 16; break;
      case QSV_MAX_PM_SESSIONS: v = 16; break;
      case QSV_MAX_VDM_SESSIONS: v = 240; break;
      case QSV_BOOT_DRIVE: v = (ULONG)boot_drive(); break;
      case QSV_DYN_PRI_VARIATION: v = 1; break;
      case QSV_MAX_WAIT: v = 3; break;
      case QSV_MIN_SLICE: v = 32; break;
      case QSV_MAX_SLICE: v = 248; break;
      case QSV_PAGE_SIZE: v = 4096; break;
      case QSV_VERSION_MAJOR: v = 20; break;  // OS/2 Warp 4 reports 20.40
      case QSV_VERSION_MINOR: v = 40; break;
      case QSV_VERSION_REVISION: v = 0; break;
      // Milliseconds since an unspecified point, cut to 32 bits, so the count wraps about every
      // 49.7 days.
      case QSV_MS_COUNT: v = (ULONG)((unsigned long long)mono.tv_sec * 1000ull + mono.tv_nsec / 1000000); break;
      // The 64-bit seconds since the epoch are split across two indexes.
      case QSV_TIME_LOW: v = (ULONG)now; break;
      case QSV_TIME_HIGH: v = (ULONG)(now >> 32); break;
      case QSV_TOTPHYSMEM: v = clamp32(si.totalram * unit); break;
      // Resident memory is taken as all memory that is not free.
      case QSV_TOTRESMEM: v = clamp32((si.totalram - si.freeram) * unit); break;
      case QSV_TOTAVAILMEM: v = clamp32(si.freeram * unit); break;
      case QSV_MAXPRMEM: v = 0x1C000000; break;  // private arena below 512 MB
      case QSV_MAXSHMEM: v = 0x10000000; break;
      case QSV_TIMER_INTERVAL: v = 310; break;  // tenths of a millisecond
      case QSV_MAX_COMP_LENGTH: v = CCHMAXPATHCOMP - 1; break;
      case QSV_FOREGROUND_FS_SESSION: v = 1; break;
      case QSV_FOREGROUND_PROCESS: v = (ULONG)getpid(); break;
      case QSV_NUMPROCESSORS: v = cpus > 0 ? (ULONG)cpus : 1; break;
    }
    out[i - iStart] = v;
  }
  return NO_ERROR;
}

APIRET DosError(ULONG error) {
  // Only FERR_ENABLEHARDERR and FERR_DISABLEEXCEPTION may be set: 3 is accepted and 4 is refused.
  if (error & ~(ULONG)(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION)) return ERROR_INVALID_PARAMETER;
  // There are no hard-error pop-ups on this host; the mode is only kept.
  error_mode = error;
  return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
  // 0 gives up the rest of the time slice instead of sleeping.
  if (msec == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(msec));
  return NO_ERROR;
}
