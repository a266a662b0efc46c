#include "install_worker.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive_check.h"
#include "archive_view.h"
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

bool is_selected(int p) { return package_selected[p] == 1; }

int last_package() {
  const int count = install_header.package_count;
  return count < MAX_PACKAGES ? count : MAX_PACKAGES;
}

// Every selected package's archive agrees with its marker (member count,
// size) and its headers verify. A cut or damaged installer would otherwise
// install the members before the damage and report success.
bool selected_packages_are_whole() {
  for (int p = 0; p < last_package(); ++p) {
    if (!is_selected(p)) continue;
    select_package(p);
    if (!archive_matches_marker(archive_view.package_file_count)) return false;
  }
  return true;
}

// Why the base path could not be made the current directory: a file where
// one of its folders belongs, a path beyond the file layer's limits, or the
// layer's error.
std::string base_path_problem(APIRET rc) {
  const std::string path = install_base_path;
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    const std::string level = path.substr(0, i);
    FILESTATUS3 status = {};
    if (DosQueryPathInfo(level.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        !(status.attrFile & FILE_DIRECTORY))
      return "\"" + level + "\" is a file, not a folder";
  }
  if (rc == ERROR_FILENAME_EXCED_RANGE) return "the path is longer than the file system allows";
  return "it could not be created or entered (error " + std::to_string(rc) + ")";
}

// Makes install_base_path the current drive and directory. False after an
// error box: files must never land elsewhere while the log names the base.
bool enter_base_path() {
  if (install_base_path[0] >= 'a' && install_base_path[0] <= 'z')
    install_base_path[0] = static_cast<char>(install_base_path[0] - 'a' + 'A');
  APIRET rc = NO_ERROR;
  if (std::strlen(install_base_path) > 2 && install_base_path[1] == ':' && install_base_path[2] == '\\')
    rc = DosSetDefaultDisk(static_cast<unsigned char>(install_base_path[0]) - 64);
  if (rc == NO_ERROR) rc = DosSetCurrentDir(install_base_path);
  if (rc == NO_ERROR) return true;
  show_error_box(BASE_PATH_FAILED_MESSAGE, install_base_path, base_path_problem(rc).c_str());
  return false;
}

// Nothing was changed: no log section, folder, file or backup. The wizard
// sees install_state INSTALL_ABORTED and no open log.
void refuse_damaged_installer() {
  show_error_box("\nInvalid archive file: %s\n", EXTRACT_ARCHIVE_NAME);
  show_final_box("Error unpacking files, Installer may be corrupt!");
}
}  // namespace

int start_install_worker(unsigned stack_size) {
  // Set here, on the page's thread, so that an Exit pressed before the
  // worker's first step is an abort request and never lost.
  const int32_t before = install_state_now();
  set_install_state(INSTALL_RUNNING);
  if (_beginthread(install_worker, nullptr, stack_size, nullptr) != -1) return 0;
  set_install_state(before);
  return -1;
}

int request_install_abort() {
  // Only a running installation is stopped; the worker's own move to
  // INSTALL_DONE and this one cannot overwrite each other.
  return __sync_bool_compare_and_swap(&install_state, INSTALL_RUNNING, INSTALL_ABORTED) ? 1 : 0;
}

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

  // install_state is INSTALL_RUNNING already (start_install_worker), or
  // INSTALL_ABORTED by an Exit since.
  if (!selected_packages_are_whole()) {
    refuse_damaged_installer();
    WinSendMsg(page_window, WM_INSTALL_DONE, MPVOID, MPVOID);
    WinDestroyMsgQueue(queue);
    WinTerminate(anchor);
    return;
  }

  if (open_install_log() != 0 ||
      write_log_line("[%s]\r\n<Version>,%s\r\n<Start>\r\n", header_field(FIELD_PRODUCT_NAME),
                     header_field(FIELD_PRODUCT_VERSION)) != 0) {
    show_error_box("Log file \"%s\" open failed! Installation aborted!", install_log_path);
    end_process(kExitRefused);
  }

  create_base_directories();
  const bool base_entered = enter_base_path();

  int selected = 0;
  for (int p = 0; p < last_package(); ++p)
    if (is_selected(p)) ++selected;

  if (selected == 0) {
    show_message_box("No packages selected for installation!");
  } else if (base_entered) {
    for (int p = 0; p < last_package(); ++p) {
      if (!is_selected(p)) continue;
      select_package(p);
      reset_extractor();
      WinSetDlgItemText(page_window, PROGRESS_STATUS_TEXT_ID, "Press \"Exit Installation\" to Abort.");
      extract_package(nullptr, EXTRACT_MODE_EXTRACT);
      // A walk that ended early without a box of its own (a header that no
      // longer verifies) is a failure, never a completed package.
      if (install_state_now() != INSTALL_ABORTED && archive_view.files_done < archive_view.package_file_count)
        show_error_box("\nInvalid archive file: %s\n", EXTRACT_ARCHIVE_NAME);
    }
  }

  // Done unless an abort was requested; decided before the final message so
  // that an Exit in between is either honoured or too late, never half.
  __sync_bool_compare_and_swap(&install_state, INSTALL_RUNNING, INSTALL_DONE);

  if (install_state_now() == INSTALL_ABORTED)
    show_final_box("User aborted installation!");
  else if (failure_kind == FAILURE_ERROR)
    show_final_box("Error unpacking files, Installer may be corrupt!");

  with_substituted(DRIVER_MODES_DIR, create_driver_directory);
  with_substituted(DRIVER_OPTIONS_DIR, create_driver_directory);
  with_substituted(SETUP_DIRECTORY, [](const char* dir) { set_drive_and_directory(dir); });
  DosCopy(config_sys_path, config_backup_path, DCPY_EXISTING);

  if (activate_driver != 0 && install_state_now() == INSTALL_DONE)
    with_substituted(std::strchr(user_path, ' ') ? SETUP_COMMAND_QUOTED : SETUP_COMMAND,
                     [](const char* command) { run_setup_script(command); });

  WinSendMsg(page_window, WM_INSTALL_DONE, MPVOID, MPVOID);

  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
