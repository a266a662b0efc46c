/*
 * Tests the startup checks on a TestMachine disk: turning SYSLEVEL.OS2 into an OS level, the 0x45
 * fallback for missing or short files, the boot-drive lookup, the drive-letter patching of paths,
 * free space in megabytes, and changes of drive and directory.
 */
#include "startup_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "installer_state.h"
#include "os2.h"
#include "state.h"
#include "test_machine.h"

namespace {
const char SYSLEVEL[] = "C:\\OS2\\INSTALL\\SYSLEVEL.OS2";

// SYSLEVEL.OS2 in its real layout: 37-byte header with the record offset at
// 33, then a 128-byte record with the version byte at 3 and the CSD level at 7.
std::string syslevel(unsigned char version, const std::string& csd) {
  std::string header(37, '\0');
  header[0] = header[1] = '\xFF';
  header.replace(2, 8, "SYSLEVEL");
  // Offset 37 puts the record directly after the header, which makes the whole file 37 + 128 = 165
  // bytes.
  header[33] = 37;
  std::string record(128, '\0');
  record[3] = static_cast<char>(version);
  record.replace(7, csd.size(), csd);
  return header + record;
}

TEST(StartupChecks, OperatingSystemLevelFromSyslevel) {
  const struct {
    unsigned char version;
    const char* csd;
    uint32_t expected;
  } cases[] = {
      {0x2F, "XR02F000", 0x2F},
      {0x30, "XR030031", 0x30 | 31u << 16},
      {0x30, "XR030032", 0x30 | 32u << 16},
      {0x40, "XR040004", 0x40 | 4u << 16},
      {0x40, "XR04  +5", 0x40 | 5u << 16},  // blanks and a sign before the digits
      {0x45, "XR000123", 0x45 | 123u << 16},
      {0x40, "XR0", 0x40},                   // a CSD level shorter than five characters
      {0x40, "XR04x5__", 0x40},
  };
  // The version byte fills the low bits and the CSD number is shifted left by 16, so 0x30 | 31 <<
  // 16 = 0x1F0030. Each case gets a fresh machine and state.
  for (const auto& c : cases) {
    TestMachine machine;
    InstallerState state;
    machine.write(SYSLEVEL, syslevel(c.version, c.csd));
    EXPECT_EQ(query_os_level(), c.expected) << c.csd;
  }
}

TEST(StartupChecks, UnreadableSyslevelPasses) {
  TestMachine machine;
  InstallerState state;
  EXPECT_EQ(query_os_level(), 0x45u);  // no file
  const std::string full = syslevel(0x20, "XR020000");
  // Every size from empty to 164 bytes, one short of the 165-byte file, gives the 0x45 fallback. A
  // header alone is therefore not enough.
  for (size_t size : {size_t{0}, size_t{20}, size_t{36}, size_t{37}, size_t{100}, full.size() - 1}) {
    machine.write(SYSLEVEL, full.substr(0, size));
    EXPECT_EQ(query_os_level(), 0x45u) << size << " bytes";
  }
  std::string far_record = full;
  far_record[36] = '\x7F';  // record offset beyond the file
  machine.write(SYSLEVEL, far_record);
  EXPECT_EQ(query_os_level(), 0x45u);
}

TEST(StartupChecks, SyslevelIsReadFromTheBootDrive) {
  TestMachine machine('D');
  InstallerState state;
  machine.write(SYSLEVEL, syslevel(0x20, "XR020000"));
  // With boot drive D, the copy on C is ignored and the fallback applies.
  EXPECT_EQ(query_os_level(), 0x45u);
  machine.write("D:\\OS2\\INSTALL\\SYSLEVEL.OS2", syslevel(0x20, "XR020000"));
  EXPECT_EQ(query_os_level(), 0x20u);
}

TEST(StartupChecks, BootDriveIsPatchedIntoEveryPath) {
  TestMachine machine('D');
  InstallerState state;
  // The install base path starts on C and must have its drive letter replaced too.
  std::strcpy(install_base_path, "C:\\APPS\\PROD");
  patch_boot_drive_paths();
  EXPECT_STREQ(config_sys_path, "D:\\CONFIG.SYS");
  EXPECT_STREQ(config_backup_path, "D:\\CONFIG.QRX");
  EXPECT_STREQ(install_log_path, "D:\\OS2\\INSTALL\\KXINST.LOG");
  EXPECT_STREQ(driver_marker_path, "D:\\OS2\\DRIVERS\\PALORIN\\GRAPHICS.VDX");
  EXPECT_STREQ(install_base_path, "D:\\APPS\\PROD");
  EXPECT_STREQ(boot_drive_letter, "D");
}

TEST(StartupChecks, FreeSpaceInWholeMegabytes) {
  TestMachine machine;
  InstallerState state;
  setenv("OS2_FREE_MB_C", "14", 1);
  os2_cp_reset();
  EXPECT_EQ(free_space_mb(3), 14u);
  // 5000 MB is about 5.24e9 bytes, which is above the 4294967295 a 32-bit count can hold.
  setenv("OS2_FREE_MB_C", "5000", 1);  // beyond 32 bits of bytes
  os2_cp_reset();
  EXPECT_EQ(free_space_mb(3), 5000u);
  unsetenv("OS2_FREE_MB_C");
  // Drive numbers count from 1 for A, so 3 is C and 26 is Z, and TestMachine never maps Z.
  EXPECT_EQ(free_space_mb(26), 0u);  // Z: is not a drive here
}

TEST(StartupChecks, EnterBootRootAndSetDriveAndDirectory) {
  TestMachine machine('D');
  InstallerState state;
  machine.write("C:\\WORK\\x", "");
  patch_boot_drive_paths();
  set_drive_and_directory("C:\\WORK");
  ULONG disk = 0, map = 0;
  DosQueryCurrentDisk(&disk, &map);
  EXPECT_EQ(disk, 3u);
  enter_boot_root();
  DosQueryCurrentDisk(&disk, &map);
  EXPECT_EQ(disk, 4u);
  BYTE dir[CCHMAXPATH] = {};
  ULONG size = sizeof dir;
  // DosQueryCurrentDir reports the directory without a drive or leading backslash, so the boot
  // root reads as an empty string.
  ASSERT_EQ(DosQueryCurrentDir(0, dir, &size), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(dir), "");
}
}  // namespace
