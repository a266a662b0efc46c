// installer-test-stub: the installer's entry and worker behind a stand-in
// wizard of one page (template 329), so that a test drives the worker alone.
// The page has the progress page's status text 358, "Start Install" 259 and
// "Exit Installation" 258. Settings come from the environment:
//   KX_TEST_PACKAGES  packages to select, e.g. "0,1" ("" selects none;
//                     unset selects every package)
//   KX_TEST_ACTIVATE  1: run the setup command file (activate_driver)
//   KX_TEST_USERPATH  destination (default C:\QRX on the boot drive)
//   KX_TEST_REMOVE    1: after an abort delete the copied files
//   KX_TEST_EARLY_ERROR 1: show an error box before the worker starts
//   KX_TEST_TRACE     file that receives a line when WM_INSTALL_DONE arrives
//   KX_TEST_NO_PAGE   1: register no page, so the first WinDlgBox fails
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "install_header.h"
#include "install_log.h"
#include "install_worker.h"
#include "installer_entry.h"
#include "message_box.h"
#include "os2.h"
#include "session_variables.h"
#include "state.h"

namespace {
constexpr ULONG START_BUTTON = 259;
constexpr ULONG EXIT_BUTTON = 258;

const CTLDEF standin_controls[] = {
    {WC_STATIC, 358, SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE, 8, 40, 200, 20, "", nullptr, nullptr},
    {WC_BUTTON, START_BUTTON, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 8, 8, 80, 14, "Start Install",
     nullptr, nullptr},
    {WC_BUTTON, EXIT_BUTTON, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 100, 8, 80, 14, "Exit Installation", nullptr,
     nullptr},
};
const DLGDEF standin_page = {329, FS_DLGBORDER | WS_VISIBLE, FCF_TITLEBAR, 50, 50, 220, 80, "Stand-in progress page",
                             nullptr, standin_controls, sizeof standin_controls / sizeof standin_controls[0]};

int progress_messages = 0;

bool env_flag(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

bool os2_exists(const char* path) { return os2_access(path, 0) == 0; }

void select_packages() {
  const char* list = std::getenv("KX_TEST_PACKAGES");
  for (int p = 0; p < MAX_PACKAGES; ++p) package_selected[p] = list ? 0 : 1;
  if (!list) return;
  for (const char* p = list; *p;) {
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p) break;
    if (n >= 0 && n < MAX_PACKAGES) package_selected[n] = 1;
    p = *end == ',' ? end + 1 : end;
  }
}

void trace_done() {
  const char* path = std::getenv("KX_TEST_TRACE");
  if (!path) return;
  FILE* trace = std::fopen(path, "ab");
  if (!trace) return;
  char* setup_out = substitute_variables("%USERPATH%\\disk\\SETUP.OUT");
  std::fprintf(trace, "WM_INSTALL_DONE install_state=%d failure_kind=%d progress=%d backup=%d setup_out=%d\n",
               static_cast<int>(install_state), static_cast<int>(failure_kind), progress_messages,
               os2_exists(config_backup_path), setup_out && os2_exists(setup_out));
  std::free(setup_out);
  std::fclose(trace);
}

MRESULT standin_page_proc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_INITDLG:
      page_window = dialog;
      select_packages();
      activate_driver = env_flag("KX_TEST_ACTIVATE") ? 1 : 0;
      if (const char* destination = std::getenv("KX_TEST_USERPATH")) {
        std::snprintf(user_path, sizeof user_path, "%s", destination);
      } else {
        std::strcpy(user_path, "C:\\QRX");
        user_path[0] = boot_drive_letter[0];
      }
      return MRFROMLONG(0);
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == START_BUTTON && install_state == INSTALL_IDLE) {
        WinEnableWindow(WinWindowFromID(dialog, START_BUTTON), FALSE);
        if (env_flag("KX_TEST_EARLY_ERROR")) show_error_box("early error");
        start_install_worker(32768);
      } else if (SHORT1FROMMP(mp1) == EXIT_BUTTON) {
        if (!request_install_abort() && install_state == INSTALL_IDLE) WinDismissDlg(dialog, 1);
      }
      return MRFROMLONG(0);
    case WM_INSTALL_PROGRESS:
      ++progress_messages;
      return MRFROMLONG(0);
    case WM_INSTALL_DONE:
      trace_done();
      // No open log: a damaged installer was refused and nothing was copied.
      if (install_state == INSTALL_ABORTED && env_flag("KX_TEST_REMOVE") && install_log_file) {
        end_install_log(1);
        remove_installed_files();
      } else {
        end_install_log(0);
      }
      WinDismissDlg(dialog, 1);
      return MRFROMLONG(0);
    default:
      return WinDefDlgProc(dialog, message, mp1, mp2);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (!env_flag("KX_TEST_NO_PAGE")) PmRegisterDialog(&standin_page);
  return installer_entry(argc, argv, standin_page_proc);
}
