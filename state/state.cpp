/*
 * Defines the shared globals declared in state.h with their start values, and resets them for
 * tests that run several installations in one process. install_log_file, installer_file and
 * window_title are left as they are by the reset.
 */
#include "state.h"

#include <cstring>

#include "log_line.h"

volatile int32_t page_index = -1;
volatile HWND page_window = 0;
volatile int32_t install_state = INSTALL_IDLE;
int32_t licence_agreed = 0;
int32_t express_install = 1;
volatile int32_t activate_driver = 1;
// Holds "C:\QRX" followed by zeros up to PATH_BUFFER_SIZE.
char user_path[PATH_BUFFER_SIZE] = DEFAULT_DESTINATION;
volatile int32_t single_extract_busy = 0;
int32_t package_selected[MAX_PACKAGES] = {};
volatile int32_t failure_kind = FAILURE_NONE;
volatile int32_t extract_error = 0;
volatile int32_t overwrite_newer_all = 0;
FILE* install_log_file = nullptr;
volatile int32_t log_closed = 0;
FILE* installer_file = nullptr;
const char* window_title = nullptr;
char install_base_path[INSTALL_BASE_PATH_SIZE] = "C:\\";
char boot_drive_letter[2] = "C";
// Each path array is sized by its literal, so only its first character, the drive letter, may be
// rewritten.
char config_sys_path[] = "C:\\CONFIG.SYS";
char config_backup_path[] = "C:\\CONFIG.QRX";
char install_log_path[] = "C:\\OS2\\INSTALL\\KXINST.LOG";
char driver_marker_path[] = "C:\\OS2\\DRIVERS\\PALORIN\\GRAPHICS.VDX";

void reset_shared_state() {
  page_index = -1;
  page_window = 0;
  // Through the atomic setter, like every other write of install_state.
  set_install_state(INSTALL_IDLE);
  licence_agreed = 0;
  express_install = 1;
  activate_driver = 1;
  std::strcpy(user_path, DEFAULT_DESTINATION);
  single_extract_busy = 0;
  std::memset(package_selected, 0, sizeof package_selected);
  failure_kind = FAILURE_NONE;
  extract_error = 0;
  overwrite_newer_all = 0;
  log_closed = 0;
  // log_write_failed belongs to log_line.cpp but is cleared here with the rest.
  log_write_failed = 0;
  std::strcpy(install_base_path, "C:\\");
  // Only the drive letters go back to C, which undoes the start-up patch that writes the boot
  // drive into each first character.
  boot_drive_letter[0] = 'C';
  config_sys_path[0] = 'C';
  config_backup_path[0] = 'C';
  install_log_path[0] = 'C';
  driver_marker_path[0] = 'C';
}
