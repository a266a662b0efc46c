// Frame windows: the frame controls (title bar, client), standard windows,
// the default window procedure and window icons.
#include "pm_internal.h"
#include "pm_resources.h"

// Gives the frame's border width from its window style (FS_*) or its frame flags (FCF_*). A size
// border takes precedence over a dialog border, which takes precedence over a plain one; with no
// border flag the width is 0.
LONG pm_frame_border(const PmWindow* w) {
  ULONG s = w->style, f = w->frame_flags;
  if ((s & FS_SIZEBORDER) || (f & FCF_SIZEBORDER)) return kPmSizeBorder;
  if ((s & FS_DLGBORDER) || (f & FCF_DLGBORDER)) return kPmDlgFrame;
  if ((s & FS_BORDER) || (f & FCF_BORDER)) return kPmBorder;
  return 0;
}

// Called with the model's lock held. Places the title bar at the top inside the border and lets
// the client fill the rest, with y counting up from the bottom. For cy 300 and border b, the title
// bar sits at y 300-b-kPmTitleBar and the client has height 300-2b-kPmTitleBar. Returns the
// client, or 0 if there is none.
HWND pm_layout_frame_locked(PmWindow* w) {
  const LONG b = pm_frame_border(w);
  LONG top = w->cy - b;
  HWND client = 0;
  for (HWND c : w->children) {
    PmWindow* t = pm_find_locked(c);
    if (t && t->id == FID_TITLEBAR) {
      t->x = b;
      t->y = top - kPmTitleBar;
      // Clamps at zero so that a frame narrower than its two borders never gets a negative width.
      t->cx = std::max<LONG>(w->cx - 2 * b, 0);
      t->cy = kPmTitleBar;
      top -= kPmTitleBar;
      pm_changed_locked(t);
    }
  }
  // This pass runs after the title bar pass, so `top` already excludes the title bar when the
  // client is sized.
  for (HWND c : w->children) {
    PmWindow* t = pm_find_locked(c);
    if (t && t->id == FID_CLIENT) {
      t->x = b;
      t->y = b;
      t->cx = std::max<LONG>(w->cx - 2 * b, 0);
      t->cy = std::max<LONG>(top - b, 0);
      client = c;
      pm_changed_locked(t);
    }
  }
  return client;
}

// Takes the lock separately for each step, and drops it around pm_create_window. After each step
// it looks the frame up again; a vanished frame makes the first step return and the later steps do
// nothing.
void pm_add_frame_controls(HWND frame, ULONG fcf) {
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(frame);
    if (!w) return;
    w->frame_flags = fcf;
  }
  if (fcf & FCF_TITLEBAR) {
    std::string title;
    {
      PmLock lk(pm().lock);
      if (PmWindow* w = pm_find_locked(frame)) title = w->text;
    }
    // The title bar is created visible but at zero size; the layout at the end gives it its place.
    pm_create_window(frame, WC_TITLEBAR, title.c_str(), WS_VISIBLE, 0, 0, 0, 0, frame, FID_TITLEBAR, nullptr,
                     nullptr);
  }
  PmLock lk(pm().lock);
  if (PmWindow* w = pm_find_locked(frame)) pm_layout_frame_locked(w);
}

MRESULT pm_frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case PMI_RESIZE:
      // The window manager moved or sized the window: the frame follows, and
      // its client hears WM_SIZE as after any size change.
      WinSetWindowPos(hwnd, 0, (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                      SWP_MOVE | SWP_SIZE);
      return 0;
    case WM_CLOSE: {
      // The client decides about closing, and its answer is returned. A frame without a client
      // posts WM_QUIT so that its message loop ends.
      HWND client = WinWindowFromID(hwnd, FID_CLIENT);
      pm_set_error(0);
      if (client) return WinSendMsg(client, WM_CLOSE, mp1, mp2);
      WinPostMsg(hwnd, WM_QUIT, 0, 0);
      return 0;
    }
    case WM_SETICON: {
      PmLock lk(pm().lock);
      if (PmWindow* w = pm_find_locked(hwnd)) {
        w->icon = (HPOINTER)LONGFROMMP(mp1);
        pm_changed_locked(w);
      }
      // Returns TRUE even when the window is not found.
      return MRFROMLONG(TRUE);
    }
    case WM_QUERYICON: {
      PmLock lk(pm().lock);
      PmWindow* w = pm_find_locked(hwnd);
      return w ? MRFROMLONG(w->icon) : 0;
    }
    case WM_CHAR: {
      // Alt+F4 is the system menu's Close: only a frame with a system menu
      // has it.
      const USHORT flags = SHORT1FROMMP(mp1);
      // Handles only the key-down of Alt+F4; any other key is left unhandled with 0.
      if (SHORT2FROMMP(mp2) != VK_F4 || !(flags & KC_ALT) || (flags & KC_KEYUP)) return 0;
      {
        PmLock lk(pm().lock);
        PmWindow* w = pm_find_locked(hwnd);
        if (!w || !(w->frame_flags & FCF_SYSMENU)) return 0;
      }
      // Posted rather than sent, so the close runs after this key has been handled.
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      return MRFROMLONG(TRUE);
    }
    default:
      return 0;
  }
}

// The title bar answers every message with 0.
MRESULT pm_titlebar_proc(HWND, ULONG, MPARAM, MPARAM) { return 0; }

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CHAR: {
      // A key the window did not use goes up to its owner; a frame knows Alt+F4.
      bool frame;
      {
        PmLock lk(pm().lock);
        PmWindow* w = pm_find_locked(hwnd);
        if (!w) return 0;
        // Reads only the kind under the lock, and releases the lock before either handler locks
        // again.
        frame = w->kind == PmKind::Frame;
      }
      return frame ? pm_frame_proc(hwnd, msg, mp1, mp2) : pm_control_char(hwnd, mp1, mp2);
    }
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_QUIT, 0, 0);
      return 0;
    case WM_SETICON:
    case WM_QUERYICON:
      return pm_frame_proc(hwnd, msg, mp1, mp2);
    default:
      return 0;
  }
}

// Creates the frame hidden and not maximized, then adds the frame controls and the client. Showing
// and maximizing happen only in the final WinSetWindowPos, once the window is complete. With
// FCF_SHELLPOSITION the window gets a 10% margin: on a 1000x800 screen that gives x 100, y 80, cx
// 800, cy 640. Otherwise it is zero-sized at the origin.
HWND WinCreateStdWindow(HWND parent, ULONG style, PULONG pfcf, PCSZ client_class, PCSZ title,
                        ULONG client_style, HMODULE, ULONG id, PHWND phwndClient) {
  if (phwndClient) *phwndClient = 0;
  ULONG fcf = pfcf ? *pfcf : 0;
  LONG sx, sy;
  {
    PmLock lk(pm().lock);
    sx = pm().screen_cx;
    sy = pm().screen_cy;
  }
  // The shell places new windows in the middle of the screen.
  LONG x = 0, y = 0, cx = 0, cy = 0;
  if (fcf & FCF_SHELLPOSITION) {
    x = sx / 10;
    y = sy / 10;
    cx = sx * 8 / 10;
    cy = sy * 8 / 10;
  }
  HWND frame = pm_create_window(parent, WC_FRAME, title, style & ~(WS_VISIBLE | WS_MAXIMIZED), x, y, cx, cy, 0,
                                id, nullptr, nullptr);
  if (!frame) return 0;
  {
    PmLock lk(pm().lock);
    if (PmWindow* w = pm_find_locked(frame)) w->is_stdwindow = true;
  }
  pm_add_frame_controls(frame, fcf);
  if (client_class) {
    HWND client = pm_create_window(frame, client_class, nullptr, client_style | WS_VISIBLE, 0, 0, 0, 0, frame,
                                   FID_CLIENT, nullptr, nullptr);
    // The half-built frame is destroyed, and *phwndClient keeps the 0 set at entry.
    if (!client) {
      WinDestroyWindow(frame);
      pm_set_error(PMERR_INVALID_PARAMETER);
      return 0;
    }
    if (phwndClient) *phwndClient = client;
  }
  ULONG fl = SWP_SIZE | SWP_MOVE;
  if (style & WS_MAXIMIZED) fl |= SWP_MAXIMIZE;
  if (style & WS_VISIBLE) fl |= SWP_SHOW | SWP_ACTIVATE;
  WinSetWindowPos(frame, HWND_TOP, x, y, cx, cy, fl);
  return frame;
}

// Checks only that the pointer resource exists. The handle is kPmPointerBase plus the id, so the
// id can be recovered from the handle.
HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
  const void* data;
  ULONG size;
  if (!pm_find_resource(RT_POINTER, id, &data, &size)) {
    pm_set_error(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return kPmPointerBase + id;
}

// Frees nothing and reports success for any handle in the pointer range.
BOOL WinDestroyPointer(HPOINTER hptr) { return hptr >= kPmPointerBase; }
