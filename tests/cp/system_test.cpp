// Free space, system values, modules, memory and the error mode.
#include <sys/statvfs.h>

#include "cp_test.h"

namespace {

// What the installer computes from the record (free_space_mb).
unsigned long long free_mb(const FSALLOCATE& fs) {
  return (unsigned long long)fs.cUnitAvail * fs.cSectorUnit * fs.cbSector / 1048576ull;
}

}  // namespace

class System : public CpTest {};

TEST_F(System, FreeSpaceComesFromTheHostOrTheSetting) {
  FSALLOCATE fs{};
  // Drive 3 is C:, and its figures are checked against statvfs on the folder c_ names on the host.
  ASSERT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &fs, sizeof fs), NO_ERROR);
  struct statvfs vfs;
  ASSERT_EQ(statvfs(c_.c_str(), &vfs), 0);
  // f_bavail counts the blocks free to unprivileged users and f_frsize is their size, so the
  // product divided by 1048576 gives whole MiB, the same unit free_mb returns.
  unsigned long long host_mb = (unsigned long long)vfs.f_bavail * vfs.f_frsize / 1048576ull;
  EXPECT_NEAR((double)free_mb(fs), (double)host_mb, 64.0);  // other tests write meanwhile
  // A record whose total units were fewer than its free units would be inconsistent, so each reply
  // is checked for that, here and in the loop.
  EXPECT_GE(fs.cUnit, fs.cUnitAvail);

  // The list runs from zero, through small values, to one whose byte count does not fit in 32
  // bits. Each must come back exactly, so the split into units, sectors and bytes may not round
  // the megabytes.
  const unsigned long long chosen[] = {0, 1, 14, 15, 2047, 100000000};
  for (unsigned long long mb : chosen) {
    setenv("OS2_FREE_MB_D", std::to_string(mb).c_str(), 1);
    // The reset follows every setenv so that the next query reads the new OS2_FREE_MB_D value for
    // drive 4 (D:).
    os2_cp_reset();
    // A buffer length of 160, larger than the record, is accepted. Only lengths that are too short
    // are refused.
    ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &fs, 160), NO_ERROR);
    EXPECT_EQ(free_mb(fs), mb);
    EXPECT_GE(fs.cUnit, fs.cUnitAvail);
  }
  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  // After DosSetDefaultDisk(4), drive 0 resolves to D:, which still carries the last value the
  // loop set: 100000000.
  ASSERT_EQ(DosQueryFSInfo(0, FSIL_ALLOC, &fs, sizeof fs), NO_ERROR);  // 0: the current drive
  EXPECT_EQ(free_mb(fs), 100000000ull);
}

TEST_F(System, FreeSpaceErrors) {
  FSALLOCATE fs;
  // Drive 5 (E:) has no mapping, and 40 lies beyond the 26 drive letters. Both give
  // ERROR_INVALID_DRIVE.
  EXPECT_EQ(DosQueryFSInfo(5, FSIL_ALLOC, &fs, sizeof fs), (APIRET)ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSInfo(40, FSIL_ALLOC, &fs, sizeof fs), (APIRET)ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSInfo(3, 9, &fs, sizeof fs), (APIRET)ERROR_INVALID_LEVEL);
  // Four bytes cannot hold an FSALLOCATE, so the call reports overflow rather than writing part of
  // the record.
  EXPECT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &fs, 4), (APIRET)ERROR_BUFFER_OVERFLOW);
}

TEST_F(System, SysInfoValuesOneToTwentySix) {
  setenv("OS2_BOOT_DRIVE", "D", 1);
  os2_cp_reset();
  ULONG v[QSV_MAX] = {};
  // Indices are 1-based, so value QSV_X lands in v[QSV_X - 1]. Asking for 1..QSV_MAX fills the
  // whole array.
  ASSERT_EQ(DosQuerySysInfo(1, QSV_MAX, v, sizeof v), NO_ERROR);
  EXPECT_EQ(v[QSV_MAX_PATH_LENGTH - 1], (ULONG)CCHMAXPATH);
  // OS2_BOOT_DRIVE=D comes back as drive number 4, counting A: as 1.
  EXPECT_EQ(v[QSV_BOOT_DRIVE - 1], 4u);
  EXPECT_EQ(v[QSV_PAGE_SIZE - 1], 4096u);
  EXPECT_EQ(v[QSV_VERSION_MAJOR - 1], 20u);
  EXPECT_GE(v[QSV_VERSION_MINOR - 1], 30u);
  EXPECT_EQ(v[QSV_MAX_COMP_LENGTH - 1], 255u);
  EXPECT_GE(v[QSV_NUMPROCESSORS - 1], 1u);
  EXPECT_GT(v[QSV_TOTPHYSMEM - 1], 0u);
  // QSV_TIME_LOW holds seconds since 1970, so any current clock is well past 1000000000.
  EXPECT_GT(v[QSV_TIME_LOW - 1], 1000000000u);

  ULONG boot = 0;  // a single value, as the start-up reads it
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
  EXPECT_EQ(boot, 4u);
  ULONG first23[23];
  // Each value takes 4 bytes, so 23 values need exactly 92 bytes. first23[4] is index 5, the boot
  // drive.
  ASSERT_EQ(DosQuerySysInfo(1, 23, first23, 92), NO_ERROR);
  EXPECT_EQ(first23[4], 4u);

  // Index 0, an end of 27 past the last value, and a start above the end are each invalid. 91
  // bytes is one short of what 23 values need.
  EXPECT_EQ(DosQuerySysInfo(0, 5, v, sizeof v), (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(5, 27, v, sizeof v), (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(6, 5, v, sizeof v), (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(1, 23, v, 91), (APIRET)ERROR_BUFFER_OVERFLOW);
}

TEST_F(System, ModulesNamedInTheSettingAreLoaded) {
  // The list mixes blanks after commas, letter case, names with and without .DLL, and a full path.
  // The cases below show a lookup matching on the bare module name, case-insensitively, so
  // "qrxpmi" finds QRXPMI.DLL and "GRE2" finds the path entry.
  setenv("OS2_LOADED_MODULES", "pmwin, QRXPMI.DLL,c:\\os2\\dll\\gre2.dll", 1);
  os2_cp_reset();
  HMODULE h = 0;
  const struct {
    const char* name;
    APIRET rc;
  } cases[] = {{"QRXPMI.DLL", NO_ERROR}, {"qrxpmi", NO_ERROR}, {"PMWIN.DLL", NO_ERROR},
               {"GRE2", NO_ERROR},       {"OTHER.DLL", ERROR_MOD_NOT_FOUND}};
  for (const auto& c : cases) {
    EXPECT_EQ(DosQueryModuleHandle(c.name, &h), c.rc) << c.name;
    if (c.rc == NO_ERROR) {
      EXPECT_NE(h, 0u);
    }
  }
  unsetenv("OS2_LOADED_MODULES");
  os2_cp_reset();
  // With the variable gone and the state reset, no module counts as loaded any more.
  EXPECT_EQ(DosQueryModuleHandle("QRXPMI.DLL", &h), (APIRET)ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(DosQueryModuleHandle(nullptr, &h), (APIRET)ERROR_INVALID_PARAMETER);
}

TEST_F(System, MemoryAndErrorMode) {
  PVOID p = nullptr;
  ASSERT_EQ(DosAllocMem(&p, 100, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
  // Writing the last of the 100 committed bytes shows the whole block is usable.
  static_cast<char*>(p)[99] = 1;
  EXPECT_EQ(DosFreeMem(p), NO_ERROR);
  // A second free of the same block, and a free of a stack address never allocated, are both
  // refused.
  EXPECT_EQ(DosFreeMem(p), (APIRET)ERROR_INVALID_ADDRESS);
  int local;
  EXPECT_EQ(DosFreeMem(&local), (APIRET)ERROR_INVALID_ADDRESS);
  // A size of zero is refused, whatever the flags.
  EXPECT_EQ(DosAllocMem(&p, 0, PAG_READ), (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
  EXPECT_EQ(DosError(FERR_ENABLEHARDERR), NO_ERROR);
  // Only the two FERR flags are accepted; any other value is an invalid parameter.
  EXPECT_EQ(DosError(0x10), (APIRET)ERROR_INVALID_PARAMETER);
}
