// Text, enabled and visible state, position and size of windows, and the
// system values.
#include <algorithm>
#include <cstring>

#include "pm_internal.h"

namespace {

// What a control keeps as its text: entry fields cut it at their limit.
void store_text_locked(PmWindow* w, const char* text) {
  // A null text clears the window's text.
  w->text = text ? text : "";
  if (w->kind == PmKind::Entry && w->text.size() > w->text_limit) w->text.resize(w->text_limit);
  // The frame's title bar child mirrors the frame's text, so setting the frame's title also
  // updates what the title bar shows.
  if (w->kind == PmKind::Frame) {
    for (HWND c : w->children) {
      PmWindow* t = pm_find_locked(c);
      if (t && t->kind == PmKind::TitleBar) {
        t->text = w->text;
        pm_changed_locked(t);
      }
    }
  }
  pm_changed_locked(w);
}

}  // namespace

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return FALSE;
  store_text_locked(w, text);
  return TRUE;
}

BOOL WinSetDlgItemText(HWND dlg, ULONG id, PCSZ text) {
  PmLock lk(pm().lock);
  PmWindow* d = pm_window_locked(dlg);
  if (!d) return FALSE;
  PmWindow* w = pm_child_locked(d, id);
  if (!w) {
    pm_set_error(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  store_text_locked(w, text);
  return TRUE;
}

// Text of an MLE goes through pm_mle_display_text, so the length query and the text query agree on
// what is returned.
static std::string shown_text_locked(const PmWindow* w) {
  return w->kind == PmKind::Mle ? pm_mle_display_text(w->text) : w->text;
}

LONG WinQueryWindowText(HWND hwnd, LONG cch, PCH buf) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  // When the window is missing, INVALID_HWND is already set by pm_window_locked. The parameter
  // error is set only for a found window with a bad buffer. A usable buffer is emptied in either
  // case.
  if (!w || !buf || cch <= 0) {
    if (buf && cch > 0) buf[0] = 0;
    if (w) pm_set_error(PMERR_INVALID_PARAMETER);
    return 0;
  }
  std::string t = shown_text_locked(w);
  // Cuts the text to fit with its NUL. For example, "Install" with cch 4 gives "Ins" and returns
  // 3.
  size_t n = std::min(t.size(), (size_t)cch - 1);
  memcpy(buf, t.data(), n);
  buf[n] = 0;
  return (LONG)n;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  return w ? (LONG)shown_text_locked(w).size() : 0;
}

ULONG WinQueryDlgItemText(HWND dlg, ULONG id, LONG cch, PSZ buf) {
  HWND h = WinWindowFromID(dlg, id);
  // WinWindowFromID has already set the error, so this only clears the caller's buffer.
  if (!h) {
    if (buf && cch > 0) buf[0] = 0;
    return 0;
  }
  return (ULONG)WinQueryWindowText(h, cch, buf);
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return FALSE;
  // Any nonzero BOOL enables the window, and the WS_DISABLED style bit is kept in step with the
  // flag.
  w->enabled = enable != FALSE;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  pm_changed_locked(w);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  return w && w->enabled;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return FALSE;
  pm_show_locked(w, show != FALSE);
  return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w || !w->visible) return FALSE;
  // Visible only when every ancestor is.
  for (PmWindow* p = pm_find_locked(w->parent); p; p = pm_find_locked(p->parent))
    if (!p->visible) return FALSE;
  return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w || !pswp) return FALSE;
  *pswp = SWP{};
  // hwndInsertBehind is always reported as HWND_TOP, whatever the window's place in zorder.
  pswp->fl = (w->visible ? SWP_SHOW : SWP_HIDE) | (w->maximized ? SWP_MAXIMIZE : 0);
  pswp->x = w->x;
  pswp->y = w->y;
  pswp->cx = w->cx;
  pswp->cy = w->cy;
  pswp->hwnd = hwnd;
  pswp->hwndInsertBehind = HWND_TOP;
  return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  LONG old_cx, old_cy, new_cx, new_cy;
  bool sized;
  HWND client = 0;
  LONG client_cx = 0, client_cy = 0;
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_window_locked(hwnd);
    if (!w) return FALSE;
    old_cx = w->cx;
    old_cy = w->cy;
    // Maximising ignores the x, y, cx and cy arguments and fills the screen.
    if (fl & SWP_MAXIMIZE) {
      // The place it had is kept for SWP_RESTORE.
      if (!w->maximized) w->restore = RECTL{w->x, w->y, w->cx, w->cy};
      w->maximized = true;
      w->x = 0;
      w->y = 0;
      w->cx = pm().screen_cx;
      w->cy = pm().screen_cy;
    } else {
      // Restore applies only to a maximised window. SWP_MOVE or SWP_SIZE in the same call then
      // overrides the restored position or size.
      if ((fl & SWP_RESTORE) && w->maximized) {
        w->maximized = false;
        w->x = w->restore.xLeft;
        w->y = w->restore.yBottom;
        w->cx = w->restore.xRight;
        w->cy = w->restore.yTop;
      } else if (fl & SWP_SIZE) {
        w->maximized = false;  // sized by hand
      }
      if (fl & SWP_MOVE) {
        w->x = x;
        w->y = y;
      }
      if (fl & SWP_SIZE) {
        w->cx = std::max<LONG>(cx, 0);
        w->cy = std::max<LONG>(cy, 0);
      }
    }
    if (fl & SWP_SHOW) pm_show_locked(w, true);
    if (fl & SWP_HIDE) pm_show_locked(w, false);
    // Only top-level windows are raised.
    if (w->parent == HWND_DESKTOP && ((fl & SWP_ACTIVATE) || ((fl & SWP_ZORDER) && behind == HWND_TOP)))
      pm_raise_locked(hwnd);
    new_cx = w->cx;
    new_cy = w->cy;
    // A move without a size change sends no WM_SIZE.
    sized = new_cx != old_cx || new_cy != old_cy;
    // A frame formats its client again whenever it is sized or maximised.
    if (w->kind == PmKind::Frame && (sized || (fl & (SWP_MAXIMIZE | SWP_RESTORE)))) {
      client = pm_layout_frame_locked(w);
      if (PmWindow* c = pm_find_locked(client)) {
        client_cx = c->cx;
        client_cy = c->cy;
      }
    }
    pm_changed_locked(w);
  }
  // Messages are sent after the lock is released. The frame gets its old and new sizes, while the
  // client gets its new size in both parameters.
  if (sized) WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(old_cx, old_cy), MPFROM2SHORT(new_cx, new_cy));
  if (client) WinSendMsg(client, WM_SIZE, MPFROM2SHORT(client_cx, client_cy), MPFROM2SHORT(client_cx, client_cy));
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL r) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w || !r) return FALSE;
  *r = RECTL{0, 0, w->cx, w->cy};
  return TRUE;
}

// The rectangle and the children flag are ignored, and the whole window is marked changed. For
// HWND_DESKTOP, everything is.
BOOL WinInvalidateRect(HWND hwnd, PRECTL, BOOL) {
  PmLock lk(pm().lock);
  if (hwnd == HWND_DESKTOP) {
    pm_changed_locked(nullptr);
    return TRUE;
  }
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return FALSE;
  pm_changed_locked(w);
  return TRUE;
}

HWND WinQueryActiveWindow(HWND) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_active_locked();
  return w ? w->hwnd : 0;
}

BOOL WinSetFocus(HWND, HWND focus) {
  PmLock lk(pm().lock);
  // A null focus or HWND_DESKTOP is accepted, and nothing changes.
  if (!focus || focus == HWND_DESKTOP) return TRUE;
  PmWindow* w = pm_window_locked(focus);
  if (!w) return FALSE;
  pm_set_focus_locked(w);
  return TRUE;
}

// The focus is the control that has it in the active window, or that window.
HWND WinQueryFocus(HWND) {
  PmLock lk(pm().lock);
  PmWindow* active = pm_active_locked();
  return active ? pm_key_target_locked(active)->hwnd : 0;
}

// The values are fixed apart from the screen size. An unknown index sets an out-of-range error and
// returns 0.
LONG WinQuerySysValue(HWND, LONG i) {
  PmLock lk(pm().lock);
  switch (i) {
    case SV_CXSCREEN: return pm().screen_cx;
    case SV_CYSCREEN: return pm().screen_cy;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER: return kPmSizeBorder;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return kPmDlgFrame;
    case SV_CXBORDER:
    case SV_CYBORDER: return kPmBorder;
    case SV_CYTITLEBAR: return kPmTitleBar;
    case SV_CXVSCROLL:
    case SV_CYHSCROLL: return 16;
    case SV_CXICON:
    case SV_CYICON: return 40;
    case SV_CXPOINTER:
    case SV_CYPOINTER: return 32;
    default:
      pm_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
  }
}
