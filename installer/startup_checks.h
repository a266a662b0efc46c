// Start-up services of the installer: the operating-system level, the free
// space on the boot drive, the boot-drive path fix-up and the change of the
// current drive and directory.
#pragma once

#include <cstdint>

// Megabytes that must be free on the boot drive: for a new installation, and
// when the driver file of an earlier installation is present.
#define MIN_FREE_MB_NEW 15
#define MIN_FREE_MB_UPDATE 2

// Bits 0-7: version byte of the SYSLEVEL.OS2 data record; bits 16-31: the
// FixPak number. 0x45 (passes every test) when the file is missing, cannot be
// read, or is too short for its header or data record.
uint32_t query_os_level();

// Writes the boot drive letter into the boot-drive paths, install_base_path
// and boot_drive_letter.
void patch_boot_drive_paths();

// Free space of drive number `drive` (1 = A:, 3 = C:) in whole megabytes,
// rounded down; 0 when the drive cannot be queried.
uint32_t free_space_mb(uint32_t drive);

// Makes the path's drive current, then the path the current directory.
// Failures are ignored.
void set_drive_and_directory(const char* path);

// Makes the root of the boot drive the current directory.
void enter_boot_root();

// The boot drive letter from the system, 'C' for boot drive 3.
char query_boot_drive_letter();
