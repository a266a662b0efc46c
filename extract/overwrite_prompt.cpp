/*
 * Asks the Yes/No/All/Cancel question modally. prompt_yes_no_all_cancel formats the text into
 * prompt_text, then WinDlgBox runs prompt_dialog_proc, whose WM_INITDLG copies that text into the
 * dialog, so the formatting has to happen first. The wizard page's exit button is disabled while
 * the question is open and enabled again on any command.
 */
#include "overwrite_prompt.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "prompt_269.h"
#include "state.h"

namespace {
// The question the open prompt shows; formatted whole, whatever its length.
std::string prompt_text;

void format_prompt(const char* format, va_list args) {
  // vsnprintf consumes a va_list, so the sizing pass uses a copy and the writing pass uses the
  // original.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) length = 0;
  // The extra byte is room for the terminator vsnprintf writes, and the resize drops it: "abc"
  // gives length 3, a 4-byte buffer, then size 3. A format error (negative length) leaves an empty
  // question.
  prompt_text.assign(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(prompt_text.data(), prompt_text.size(), format, args);
  prompt_text.resize(static_cast<size_t>(length));
}
}  // namespace

int prompt_yes_no_all_cancel(const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_prompt(format, args);
  va_end(args);
  // Naming the template keeps its registration linked into the program.
  static const BOOL registered = PmQueryDialog(PROMPT_TEMPLATE_ID) || PmRegisterDialog(&prompt_template);
  (void)registered;
  return static_cast<int>(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, prompt_dialog_proc, NULLHANDLE,
                                    PROMPT_TEMPLATE_ID, nullptr));
}

MRESULT prompt_dialog_proc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_INITDLG: {
      WinSetWindowText(dialog, window_title);
      WinEnableWindow(WinWindowFromID(page_window, PAGE_EXIT_BUTTON_ID), FALSE);
      WinSetDlgItemText(dialog, PROMPT_TEXT_ID, prompt_text.c_str());
      SWP page = {};
      WinQueryWindowPos(page_window, &page);
      WinSetWindowPos(dialog, HWND_TOP, page.x + 30, page.y + 30, 0, 0, SWP_MOVE | SWP_ZORDER);
      return MRFROMLONG(FALSE);
    }
    case WM_COMMAND:
      // This runs for every command, so an unhandled one such as Escape enables the exit button
      // again while the question stays open.
      WinEnableWindow(WinWindowFromID(page_window, PAGE_EXIT_BUTTON_ID), TRUE);
      switch (SHORT1FROMMP(mp1)) {
        case PROMPT_YES_ID:
          WinDismissDlg(dialog, PROMPT_YES);
          break;
        case PROMPT_NO_ID:
          WinDismissDlg(dialog, PROMPT_NO);
          break;
        case PROMPT_ALL_ID:
          WinDismissDlg(dialog, PROMPT_ALL);
          break;
        case PROMPT_CANCEL_ID:
          // Only Cancel changes the installer's state, marking the install aborted and cancelled
          // before the dialog closes.
          set_install_state(INSTALL_ABORTED);
          failure_kind = FAILURE_CANCELLED;
          WinDismissDlg(dialog, PROMPT_CANCEL);
          break;
        default:
          break;  // Escape and other commands leave the question open
      }
      return MRFROMLONG(0);
    default:
      return WinDefDlgProc(dialog, message, mp1, mp2);
  }
}
