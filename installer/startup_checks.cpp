/*
 * Gathers start-up facts about the running system and adjusts the process to them. It finds the
 * boot drive letter, reads the operating-system version and FixPak number from SYSLEVEL.OS2 on
 * that drive, and patches the drive letter into the shared boot-drive path buffers. It also
 * measures free space on a drive and changes the current drive and directory. Every failure of the
 * system queries falls back to a default instead of stopping: drive 3, level 0x45, zero megabytes,
 * or an unchanged directory.
 */
#include "startup_checks.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os2.h"
#include "session_variables.h"
#include "state.h"

namespace {
// Layout of SYSLEVEL.OS2: a 37-byte file header whose little-endian word at
// offset 33 locates the 128-byte data record; in the record, the version byte
// at offset 3 and the 8-character current CSD level at offset 7.
constexpr ULONG SYSLEVEL_HEADER_SIZE = 37;
constexpr ULONG SYSLEVEL_RECORD_OFFSET_FIELD = 33;
constexpr ULONG SYSLEVEL_RECORD_SIZE = 128;
constexpr ULONG SYSLEVEL_VERSION_OFFSET = 3;
constexpr ULONG SYSLEVEL_CSD_OFFSET = 7;
constexpr ULONG SYSLEVEL_CSD_LENGTH = 8;
constexpr uint32_t OS_LEVEL_UNKNOWN = 0x45;

// The FixPak number from the CSD level text's fifth character on: leading
// blanks and a sign accepted, digits up to the first non-digit.
uint32_t fixpak_number(const char* csd, size_t length) {
  // Index 4 is the fifth character. For example, "ABCD 12x" skips the blank at 4, reads "12" and
  // stops at 'x', giving 12.
  size_t i = 4;
  while (i < length && csd[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (csd[i] == '+' || csd[i] == '-')) negative = csd[i++] == '-';
  long value = 0;
  while (i < length && csd[i] >= '0' && csd[i] <= '9') value = value * 10 + (csd[i++] - '0');
  return static_cast<uint32_t>(negative ? -value : value);
}

bool read_exactly(HFILE file, void* buffer, ULONG size) {
  ULONG actual = 0;
  // A short read counts as a failure, the same as an error code.
  return DosRead(file, buffer, size, &actual) == 0 && actual == size;
}
}  // namespace

char query_boot_drive_letter() {
  ULONG boot_drive = 0;
  // A failed query or a value outside 1..26 falls back to 3; '@' + 3 gives 'C'.
  if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot_drive, sizeof boot_drive) != 0 ||
      boot_drive < 1 || boot_drive > 26)
    boot_drive = 3;
  return static_cast<char>('@' + boot_drive);
}

uint32_t query_os_level() {
  char path[] = "C:\\OS2\\INSTALL\\SYSLEVEL.OS2";
  path[0] = query_boot_drive_letter();

  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(path, &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr) != 0)
    return OS_LEVEL_UNKNOWN;

  // A file too short for its header or its record counts as unreadable.
  unsigned char header[SYSLEVEL_HEADER_SIZE];
  unsigned char record[SYSLEVEL_RECORD_SIZE];
  bool readable = read_exactly(file, header, sizeof header);
  if (readable) {
    const unsigned char* p = header + SYSLEVEL_RECORD_OFFSET_FIELD;
    ULONG record_offset = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<ULONG>(p[3]) << 24);
    ULONG position = 0;
    // The offset is passed as a signed LONG, so values above 0x7FFFFFFF are refused rather than
    // turned negative.
    readable = record_offset <= 0x7FFFFFFF &&
               DosSetFilePtr(file, static_cast<LONG>(record_offset), FILE_BEGIN, &position) == 0 &&
               read_exactly(file, record, sizeof record);
  }
  DosClose(file);
  if (!readable) return OS_LEVEL_UNKNOWN;

  const char* csd = reinterpret_cast<const char*>(record + SYSLEVEL_CSD_OFFSET);
  // The CSD field need not end in a NUL, so its length is bounded to 8 characters.
  size_t csd_length = strnlen(csd, SYSLEVEL_CSD_LENGTH);
  // For example, version byte 0x30 with FixPak 5 gives 0x00050030.
  return record[SYSLEVEL_VERSION_OFFSET] | (fixpak_number(csd, csd_length) << 16);
}

void patch_boot_drive_paths() {
  ULONG values[23] = {};
  // The result is ignored; the array starts zeroed, so a failed query yields 0, which the range
  // check turns into drive 3.
  DosQuerySysInfo(1, 23, values, sizeof values);
  ULONG boot_drive = values[QSV_BOOT_DRIVE - 1];
  if (boot_drive < 1 || boot_drive > 26) boot_drive = 3;
  const char letter = static_cast<char>('@' + boot_drive);
  config_sys_path[0] = letter;
  config_backup_path[0] = letter;
  install_log_path[0] = letter;
  driver_marker_path[0] = letter;
  if (install_base_path[0] != '\0') install_base_path[0] = letter;  // an empty base stays empty
  boot_drive_letter[0] = letter;
}

uint32_t free_space_mb(uint32_t drive) {
  FSALLOCATE allocation = {};
  // Hard-error pop-ups are off during the query, so a not-ready drive returns an error code
  // instead of prompting; they are switched back on right after.
  DosError(FERR_DISABLEHARDERR);
  APIRET rc = DosQueryFSInfo(drive, FSIL_ALLOC, &allocation, sizeof allocation);
  DosError(FERR_ENABLEHARDERR);
  if (rc != 0) return 0;
  // The product is taken in 64 bits to avoid overflow. For example, 1000 units × 8 sectors × 512
  // bytes is 4,096,000 bytes, which gives 3 MB.
  uint64_t bytes = static_cast<uint64_t>(allocation.cUnitAvail) * allocation.cSectorUnit * allocation.cbSector;
  return static_cast<uint32_t>(bytes / 1048576);
}

void set_drive_and_directory(const char* path) {
  // This expects an upper-case letter: 'C' (67) − 64 gives drive 3.
  DosSetDefaultDisk(static_cast<unsigned char>(path[0]) - 64);
  DosSetCurrentDir(path);
}

void enter_boot_root() {
  char* root = substitute_variables("%BOOTDRIVE%:\\");
  if (!root) return;
  std::string path = root;
  // The substituted text is released with std::free, so it is copied first.
  std::free(root);
  // The trailing backslash is dropped only past three characters, so "C:\" keeps its root
  // backslash.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  set_drive_and_directory(path.c_str());
}
