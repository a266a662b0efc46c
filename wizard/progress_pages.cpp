#include "progress_pages.h"

#include "archive_view.h"
#include "config_sys.h"
#include "install_log.h"
#include "install_worker.h"
#include "message_box.h"
#include "page_table.h"
#include "state.h"
#include "workplace_objects.h"
#include "wizard_templates.h"

int32_t slider_range = 0;
int32_t worker_started = 0;
int32_t install_done_handled = 0;

LONG slider_position(int32_t done, int32_t total, int32_t range) {
  if (range <= 0) return 0;
  LONG position = 0;
  if (total != 0) position = static_cast<LONG>(static_cast<double>(range) * (static_cast<double>(done) / total));
  // The arm stands on the slider's pixels 0 to range - 1, whatever the counts
  // say (a removal may count below zero, a marker may undercount).
  position -= 1;
  if (position < 0) position = 0;
  if (position > range - 1) position = range - 1;
  return position;
}

void enter_progress_page(HWND page) {
  WinEnableControl(page, ID_BACK, FALSE);
  WinEnableControl(page, ID_NEXT, FALSE);
  if (start_install_worker(WORKER_STACK_SIZE) != 0) {
    // No worker will ever report: let the person leave.
    install_done_handled = 1;
    show_message_box(WORKER_START_FAILED_MESSAGE);
    return;
  }
  worker_started = 1;
}

void install_progress(HWND page) {
  if (single_extract_busy) return;
  if (slider_range == 0)
    slider_range = SHORT2FROMMR(WinSendDlgItemMsg(page, ID_PROGRESS_SLIDER, SLM_QUERYSLIDERINFO,
                                                  MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPVOID));
  const LONG position = slider_position(static_cast<int32_t>(archive_view.files_done),
                                         static_cast<int32_t>(archive_view.package_file_count), slider_range);
  WinSendDlgItemMsg(page, ID_PROGRESS_SLIDER, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
                    MPFROMLONG(position));
}

void install_done(HWND page) {
  WinEnableControl(page, ID_BACK, FALSE);
  WinEnableControl(page, ID_NEXT, FALSE);
  if (install_state_now() == INSTALL_DONE) {
    create_workplace_objects();
    apply_config_changes();
  } else if (install_log_file == nullptr) {
    // The worker refused a damaged installer before it opened the log:
    // nothing was copied, and a removal would take an earlier section's.
  } else if (WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, DELETE_QUESTION, window_title, 0,
                           MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE) == MBID_YES) {
    end_install_log(1);
    remove_installed_files();
    archive_view.files_done = 0;
    WinPostMsg(page_window, WM_INSTALL_PROGRESS, MPVOID, MPVOID);
  }
  install_done_handled = 1;
  WinEnableControl(page, ID_NEXT, TRUE);
  WinPostMsg(page, WM_COMMAND, MPFROMSHORT(ID_NEXT), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

void enter_finish_page(HWND page) {
  if (install_state_now() == INSTALL_DONE) {
    // Reboot now is the template's choice.
    WinSendDlgItemMsg(page, ID_FIRST_CHOICE, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
  } else {
    // The template's "now complete" would tell of an installation that did
    // not happen, and a restart would change nothing.
    WinSetDlgItemText(page, ID_TITLE, FINISH_TITLE_NOT_COMPLETED);
    WinSetDlgItemText(page, ID_FINISH_TEXT, FINISH_TEXT_NOT_COMPLETED);
    WinSendDlgItemMsg(page, ID_REBOOT_LATER, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
  }
  WinEnableControl(page, ID_BACK, FALSE);
  WinEnableControl(page, ID_NEXT, TRUE);
  if (!log_closed) end_install_log(0);
  // Lines lost to a full disk are told once, at the end, so the person knows
  // the log cannot undo all of this installation.
  if (log_write_failed) show_message_box(LOG_INCOMPLETE_MESSAGE, install_log_path, log_write_reason());
}

void reset_progress_pages() {
  slider_range = 0;
  worker_started = 0;
  install_done_handled = 0;
}
