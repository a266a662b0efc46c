#include "wizard.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "destination_browser.h"
#include "display_check.h"
#include "layout_page.h"
#include "licence_page.h"
#include "message_box.h"
#include "page_table.h"
#include "post_install.h"
#include "progress_pages.h"
#include "session_variables.h"
#include "single_file.h"
#include "install_worker.h"
#include "state.h"
#include "text_viewer.h"
#include "wizard_templates.h"

namespace {
bool resources_registered = false;

void set_check(HWND page, ULONG id, int on) { WinSendDlgItemMsg(page, id, BM_SETCHECK, MPFROMSHORT(on), MPVOID); }
int query_check(HWND page, ULONG id) {
  return SHORT1FROMMR(WinSendDlgItemMsg(page, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0 ? 1 : 0;
}

// Back and Next together: every page between the welcome page and the
// ready page offers both.
void enable_back_and_next(HWND page, BOOL enable) {
  WinEnableControl(page, ID_BACK, enable);
  WinEnableControl(page, ID_NEXT, enable);
}

// While the readme viewer is open the welcome page stays where it is.
void enable_readme_and_navigation(HWND page, BOOL enable) {
  WinEnableControl(page, ID_README_BUTTON, enable);
  enable_back_and_next(page, enable);
}

void show_page(HWND page, int32_t index) {
  page_index = index;
  WinDismissDlg(page, 0);
}

void set_welcome_title(HWND page) {
  char* title = substitute_variables(WELCOME_TITLE);
  if (!title) return;
  WinSetDlgItemText(page, ID_TITLE, title);
  std::free(title);
}

// Steps 5 and 6 of a page's initialisation: its texts and choices, then its
// buttons and actions.
void enter_page(HWND page) {
  switch (page_index) {
    case PAGE_WELCOME:
      set_welcome_title(page);
      enable_back_and_next(page, TRUE);
      WinEnableControl(page, ID_EXIT, TRUE);
      package_selected[1] = 1;
      check_display_adapter();
      break;
    case PAGE_LICENCE:
      if (licence_agreed) set_check(page, ID_AGREE, 1);
      load_licence_text(page);
      enable_back_and_next(page, TRUE);
      break;
    case PAGE_INSTALL_TYPE:
      set_check(page, express_install ? ID_FIRST_CHOICE : ID_SECOND_CHOICE, 1);
      enable_back_and_next(page, TRUE);
      break;
    case PAGE_DESTINATION:
      enter_destination_page(page);
      enable_back_and_next(page, TRUE);
      break;
    case PAGE_DRIVER_OPTIONS:
      set_check(page, activate_driver ? ID_FIRST_CHOICE : ID_SECOND_CHOICE, 1);
      enable_back_and_next(page, TRUE);
      break;
    case PAGE_READY:
      enable_back_and_next(page, TRUE);
      break;
    case PAGE_PROGRESS:
      enter_progress_page(page);
      break;
    case PAGE_FINISH:
      enter_finish_page(page);
      break;
    default:
      break;
  }
}

void initialise_page(HWND page) {
  page_window = page;
  layout_page(page);
  if (window_title) WinSetWindowText(page, window_title);
  WinSendMsg(page, WM_SETICON, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, POINTER_WINDOW_ICON)), MPVOID);
  WinEnableControl(page, ID_BACK, FALSE);
  RECTL area;
  WinQueryWindowRect(page, &area);
  WinInvalidateRect(page, &area, TRUE);
  enter_page(page);
}

// Next takes the page's own step, then shows the following page unless the
// step names another (or keeps the page).
void next_pressed(HWND page) {
  int32_t next = page_index + 1;
  switch (page_index) {
    case PAGE_LICENCE:
      licence_agreed = query_check(page, ID_AGREE);
      if (!licence_agreed) {
        show_message_box(LICENCE_NOT_AGREED_MESSAGE);
        return;
      }
      next = PAGE_INSTALL_TYPE;
      break;
    case PAGE_INSTALL_TYPE:
      express_install = query_check(page, ID_FIRST_CHOICE);
      if (express_install) {
        set_default_destination(user_path);
        next = PAGE_READY;
      }
      break;
    case PAGE_DESTINATION: {
      char text[PATH_BUFFER_SIZE] = "";
      WinQueryWindowText(WinWindowFromID(page, ID_DESTINATION_ENTRY), sizeof text, text);
      if (take_destination(text) != 0) {
        show_message_box(DESTINATION_MESSAGE);
        return;
      }
      // A loaded driver module means the driver is active: no choice to offer.
      if (driver_module_loaded()) {
        activate_driver = 1;
        next = PAGE_READY;
      }
      break;
    }
    case PAGE_DRIVER_OPTIONS:
      activate_driver = query_check(page, ID_FIRST_CHOICE);
      break;
    case PAGE_FINISH:
      if (query_check(page, ID_FIRST_CHOICE)) {
        reboot_system();
        // Back here only when the restart could not be made: the person
        // would otherwise wait for a restart that never comes.
        show_message_box(REBOOT_FAILED_MESSAGE);
      }
      WinDismissDlg(page, 1);
      return;
    default:
      break;
  }
  show_page(page, next);
}

// Back returns to the page Next came from.
void back_pressed(HWND page) {
  int32_t previous = page_index - 1;
  if (page_index == PAGE_INSTALL_TYPE) {
    previous = PAGE_LICENCE;
  } else if (page_index == PAGE_READY) {
    if (express_install)
      previous = PAGE_INSTALL_TYPE;
    else if (driver_module_loaded())
      previous = PAGE_DESTINATION;
  }
  show_page(page, previous);
}

void exit_pressed(HWND page) {
  // From the worker's start until its end has been handled, Exit only asks
  // the worker to stop: the program must not end in the middle of a file,
  // a backup or the setup command file.
  if (request_install_abort()) return;
  if (worker_started && !install_done_handled) return;
  WinDismissDlg(page, 1);
}

void readme_pressed(HWND page) {
  extract_single_file(README_FILE_NAME);
  enable_readme_and_navigation(page, FALSE);
  static char readme_name[] = README_FILE_NAME;
  if (_beginthread(viewer_thread, nullptr, WORKER_STACK_SIZE, readme_name) == -1) {
    remove_single_file(README_FILE_NAME);
    enable_readme_and_navigation(page, TRUE);
  }
}
}  // namespace

int take_destination(const char* text) {
  const std::string typed = text;
  const bool has_drive_and_root = typed.size() >= 3 && std::isalpha(static_cast<unsigned char>(typed[0])) &&
                                  typed[1] == ':' && (typed[2] == '\\' || typed[2] == '/');
  if (!has_drive_and_root) return 1;
  // Decided on the path the file system will use: "." and empty parts
  // vanish and ".." goes up, so "D:\\.", "D:\\APPS\\.." and "D:\\/" are the
  // root, which is refused.
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 3; i <= typed.size(); ++i) {
    if (i < typed.size() && typed[i] != '\\' && typed[i] != '/') {
      part += typed[i];
      continue;
    }
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  if (parts.empty()) return 1;
  std::string path = typed.substr(0, 2);
  for (const std::string& p : parts) path += "\\" + p;
  if (path.size() >= sizeof user_path) return 1;
  std::memcpy(user_path, path.c_str(), path.size() + 1);
  return 0;
}

MRESULT wizard_dialog_proc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_INITDLG:
      if (!resources_registered) {
        // Registered when the program started; naming them here keeps them linked.
        register_wizard_resources();
        resources_registered = true;
      }
      initialise_page(window);
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_NEXT: next_pressed(window); break;
        case ID_BACK: back_pressed(window); break;
        case ID_EXIT: exit_pressed(window); break;
        case ID_README_BUTTON: readme_pressed(window); break;
        default: break;
      }
      return 0;
    case WM_CLOSE:
      WinPostMsg(window, WM_COMMAND, MPFROMSHORT(ID_EXIT), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return 0;
    case WM_CONTROL:
      if (page_index == PAGE_DESTINATION) destination_control(window, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2);
      return 0;
    case WM_INSTALL_PROGRESS:
      install_progress(window);
      return 0;
    case WM_INSTALL_DONE:
      install_done(window);
      return 0;
    case WM_VIEWER_CLOSED:
      enable_readme_and_navigation(page_window, TRUE);
      return 0;
    default:
      return WinDefDlgProc(window, message, mp1, mp2);
  }
}

void reset_wizard() {
  reset_destination_browser();
  reset_progress_pages();
}
