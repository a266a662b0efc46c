#include "install_worker.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extraction_driver.h"
#include "install_header.h"
#include "install_log.h"
#include "package_select.h"
#include "message_box.h"
#include "os2.h"
#include "post_install.h"
#include "process_exit.h"
#include "session_variables.h"
#include "startup_checks.h"
#include "state.h"

namespace {
// Substitutes the session variables and hands the text to `use`.
template <typename Use>
void with_substituted(const char* text, Use use) {
  char* substituted = substitute_variables(text);
  if (!substituted) return;
  use(substituted);
  std::free(substituted);
}

// Creates a driver directory with whatever levels above it are missing; on a
// machine without an earlier installation CONFIG does not exist yet, and a
// single DosCreateDir would leave the directory out. Nothing is logged.
void create_driver_directory(const char* path) {
  const std::string full = path;
  for (size_t i = 3; i < full.size(); ++i)
    if (full[i] == '\\') DosCreateDir(full.substr(0, i).c_str(), nullptr);
  DosCreateDir(path, nullptr);
}

void show_final_box(const char* text) {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, window_title, 0,
                MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE);
}
}  // namespace

void create_base_directories() {
  // Each level below the drive root, then the path itself; levels that
  // exist already make DosCreateDir fail and are not logged.
  const std::string path = install_base_path;
  for (size_t i = 3; i < path.size(); ++i) {
    if (path[i] != '\\') continue;
    const std::string prefix = path.substr(0, i);
    if (DosCreateDir(prefix.c_str(), nullptr) == 0) write_log_line("<NewDir>,%s\r\n", prefix.c_str());
  }
  if (DosCreateDir(install_base_path, nullptr) == 0) write_log_line("<NewDir>,%s\r\n", install_base_path);
}

void install_worker(void*) {
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);

  install_state = INSTALL_RUNNING;

  if (open_install_log() != 0) {
    show_error_box("Log file \"%s\" open failed! Installation aborted!", install_log_path);
    end_process(1);
  }
  write_log_line("[%s]\r\n<Version>,%s\r\n<Start>\r\n", header_field(FIELD_PRODUCT_NAME), header_field(FIELD_PRODUCT_VERSION));

  create_base_directories();

  if (install_base_path[0] >= 'a' && install_base_path[0] <= 'z')
    install_base_path[0] = static_cast<char>(install_base_path[0] - 'a' + 'A');
  if (std::strlen(install_base_path) > 2 && install_base_path[1] == ':' && install_base_path[2] == '\\')
    DosSetDefaultDisk(static_cast<unsigned char>(install_base_path[0]) - 64);
  DosSetCurrentDir(install_base_path);

  const int package_count = install_header.package_count;
  int selected = 0;
  for (int p = 0; p < package_count && p < MAX_PACKAGES; ++p)
    if (package_selected[p] == 1) ++selected;

  if (selected == 0) {
    show_message_box("No packages selected for installation!");
  } else {
    for (int p = 0; p < package_count && p < MAX_PACKAGES; ++p) {
      if (package_selected[p] != 1) continue;
      select_package(p);
      reset_extractor();
      WinSetDlgItemText(page_window, PROGRESS_STATUS_TEXT_ID, "Press \"Exit Installation\" to Abort.");
      extract_package(nullptr, EXTRACT_MODE_EXTRACT);
    }
  }

  if (install_state == INSTALL_ABORTED)
    show_final_box("User aborted installation!");
  else if (failure_kind == FAILURE_ERROR)
    show_final_box("Error unpacking files, Installer may be corrupt!");

  if (install_state != INSTALL_ABORTED) install_state = INSTALL_DONE;

  with_substituted(DRIVER_MODES_DIR, create_driver_directory);
  with_substituted(DRIVER_OPTIONS_DIR, create_driver_directory);
  with_substituted(SETUP_DIRECTORY, [](const char* dir) { set_drive_and_directory(dir); });
  DosCopy(config_sys_path, config_backup_path, DCPY_EXISTING);

  if (activate_driver != 0 && install_state == INSTALL_DONE)
    with_substituted(std::strchr(user_path, ' ') ? SETUP_COMMAND_QUOTED : SETUP_COMMAND,
                     [](const char* command) { run_setup_script(command); });

  WinSendMsg(page_window, WM_INSTALL_DONE, MPVOID, MPVOID);

  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
