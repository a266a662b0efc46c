// The dialog manager: dialogs from the program's templates, the modal loop,
// dismissal and the default dialog procedure.
#include <cstdio>

#include "pm_internal.h"

namespace {

const char* kDefaultDialogFont = "10.System Proportional";

}  // namespace

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlgproc, HMODULE, ULONG id, PVOID create) {
  const DLGDEF* t = PmQueryDialog(id);
  if (!t) {
    pm_set_error(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  const char* dlgfont = t->pszFont ? t->pszFont : kDefaultDialogFont;
  // The template places its controls in the area below the title bar, so
  // the title bar is added on top: no control starts out hidden under it.
  const LONG title = (t->flCreateFlags & FCF_TITLEBAR) ? kPmTitleBar : 0;
  HWND frame = pm_create_window(parent, WC_FRAME, t->pszTitle, t->flStyle & ~WS_VISIBLE,
                                PmDlgUnitsToPixelsX(t->x), PmDlgUnitsToPixelsY(t->y), PmDlgUnitsToPixelsX(t->cx),
                                PmDlgUnitsToPixelsY(t->cy) + title, owner, id, nullptr, dlgfont);
  if (!frame) return 0;
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(frame);
    w->is_dialog = true;
    w->template_id = id;
  }
  pm_add_frame_controls(frame, t->flCreateFlags);
  for (ULONG i = 0; i < t->cCtl; ++i) {
    const CTLDEF& c = t->aCtl[i];
    HWND h = pm_create_window(frame, c.pszClass, c.pszText, c.flStyle, PmDlgUnitsToPixelsX(c.x),
                              PmDlgUnitsToPixelsY(c.y), PmDlgUnitsToPixelsX(c.cx), PmDlgUnitsToPixelsY(c.cy),
                              frame, c.id, const_cast<void*>(c.pCtlData), c.pszFont ? c.pszFont : dlgfont);
    if (!h) {
      // A broken template is a programming error: say which control.
      fprintf(stderr, "dialog template %lu: control %lu (entry %lu) could not be created\n", (unsigned long)id,
              (unsigned long)c.id, (unsigned long)i);
      WinDestroyWindow(frame);
      pm_set_error(PMERR_RESOURCE_NOT_FOUND);
      return 0;
    }
  }
  // From here on the dialog procedure owns the frame's messages.
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(frame);
    if (!w) return 0;
    if (dlgproc) w->proc = dlgproc;
  }
  const bool focus_set = pm_call_proc(frame, WM_INITDLG, 0, create) != 0;
  PmLock lk(pm().lock);
  PmWindow* w = pm_find_locked(frame);
  if (!w) {
    pm_set_error(PMERR_INVALID_HWND);
    return 0;
  }
  // A dialog procedure that set the focus itself returns TRUE (or has given
  // a control the focus); otherwise the first tab stop gets it.
  if (!focus_set && !w->focus) pm_focus_first_locked(w);
  if ((t->flStyle & WS_VISIBLE) && !w->dismissed) pm_show_locked(w, true);
  return frame;
}

ULONG pm_modal_loop(HWND frame) {
  PmLock lk(pm().lock);
  std::shared_ptr<PmQueue> q = pm_current_queue_locked();
  if (!q) {
    pm_set_error(PMERR_NO_MSG_QUEUE);
    return DID_ERROR;
  }
  for (;;) {
    auto it = pm().windows.find(frame);
    if (it == pm().windows.end()) return DID_ERROR;
    std::shared_ptr<PmWindow> w = it->second;
    if (w->dismissed || w->destroyed) return w->result;
    if (pm_process_sent_locked(lk, q.get())) continue;
    if (!q->posted.empty()) {
      QMSG m = q->posted.front();
      q->posted.pop_front();
      pm_changed_locked(nullptr);
      if (m.msg == WM_QUIT) {
        // Leave the quit for the program's own loop and end the dialog.
        q->posted.push_back(m);
        w->dismissed = true;
        w->result = DID_CANCEL;
        return DID_CANCEL;
      }
      lk.unlock();
      WinDispatchMsg(q->hab, &m);
      lk.lock();
      continue;
    }
    pm_wait_locked(lk, q.get());
  }
}

ULONG WinProcessDlg(HWND dlg) {
  {
    PmLock lk(pm().lock);
    if (!pm_window_locked(dlg)) return DID_ERROR;
  }
  return pm_modal_loop(dlg);
}

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlgproc, HMODULE hmod, ULONG id, PVOID create) {
  HWND dlg = WinLoadDlg(parent, owner, dlgproc, hmod, id, create);
  if (!dlg) return DID_ERROR;
  ULONG result = pm_modal_loop(dlg);
  {
    PmLock lk(pm().lock);
    if (!pm_find_locked(dlg)) return result;
  }
  WinDestroyWindow(dlg);
  return result;
}

BOOL WinDismissDlg(HWND dlg, ULONG result) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(dlg);
  if (!w) return FALSE;
  w->dismissed = true;
  w->result = result;
  pm_show_locked(w, false);
  if (w->queue) pm_wake_locked(w->queue.get());
  return TRUE;
}

MRESULT WinDefDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return 0;
    case WM_COMMAND:
      WinDismissDlg(dlg, SHORT1FROMMP(mp1));
      return 0;
    case WM_CLOSE:
      WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return 0;
    case WM_CHAR:
      if (pm_dialog_char(dlg, mp1, mp2)) return MRFROMLONG(TRUE);
      if (SHORT2FROMMP(mp2) == VK_ESC && !(SHORT1FROMMP(mp1) & KC_KEYUP)) {
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return MRFROMLONG(TRUE);
      }
      return pm_frame_proc(dlg, msg, mp1, mp2);
    default:
      return pm_frame_proc(dlg, msg, mp1, mp2);
  }
}
