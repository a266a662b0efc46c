// Keys and focus in the FLTK renderer. A key becomes WM_CHAR for the model's
// focus control, unless the focused widget keeps it (typing in an entry
// field, scrolling the MLE, opening a combobox); what the key means is
// decided by the controls and the dialog manager, as for the response-file
// player. FLTK's own focus follows the model's, except that a click gives a
// control the focus, as in PM.
#include <FL/Fl.H>

#include "fltk_widgets.h"

namespace {

HWND active_top = 0;  // the model's active window as last synced (main thread only)

// The WM_CHAR virtual key of an FLTK key; false for keys that are only text.
bool virtual_key(int key, int state, USHORT* vkey) {
  switch (key) {
    case FL_Tab: *vkey = (state & FL_SHIFT) ? VK_BACKTAB : VK_TAB; return true;
    case FL_Escape: *vkey = VK_ESC; return true;
    case FL_Enter: *vkey = VK_NEWLINE; return true;
    case FL_KP_Enter: *vkey = VK_ENTER; return true;
    case ' ': *vkey = VK_SPACE; return true;
    case FL_Up: *vkey = VK_UP; return true;
    case FL_Down: *vkey = VK_DOWN; return true;
    case FL_Left: *vkey = VK_LEFT; return true;
    case FL_Right: *vkey = VK_RIGHT; return true;
    case FL_Home: *vkey = VK_HOME; return true;
    case FL_End: *vkey = VK_END; return true;
    case FL_Page_Up: *vkey = VK_PAGEUP; return true;
    case FL_Page_Down: *vkey = VK_PAGEDOWN; return true;
    case FL_F + 4: *vkey = VK_F4; return true;
    default: return false;
  }
}

PmControlView* view_in(Fl_Widget* w, PmTopWindow* top) {
  return w && w->top_window() == top ? dynamic_cast<PmControlView*>(w) : nullptr;
}

bool route_key(PmTopWindow* top) {
  const int key = Fl::event_key(), state = Fl::event_state();
  USHORT vkey;
  if (!virtual_key(key, state, &vkey)) return false;
  Fl_Widget* focus = Fl::focus();
  if (PmControlView* v = view_in(focus, top); v && v->keeps_key(key, state)) {
    // Straight to the widget: FLTK's own focus moves never happen.
    focus->handle(FL_KEYBOARD);
    return true;
  }
  USHORT flags = 0;
  if (state & FL_SHIFT) flags |= KC_SHIFT;
  if (state & FL_CTRL) flags |= KC_CTRL;
  if (state & FL_ALT) flags |= KC_ALT;
  MPARAM mp1, mp2;
  pm_char_params(vkey, flags, &mp1, &mp2);
  HWND target;
  {
    PmLock lk(pm().lock);
    PmWindow* frame = pm_find_locked(top->hwnd);
    if (!frame) return true;
    target = pm_key_target_locked(frame)->hwnd;
  }
  WinPostMsg(target, WM_CHAR, mp1, mp2);
  return true;
}

// A click moved FLTK's focus to a control: the model's focus goes with it.
void adopt_focus(PmTopWindow* top, Fl_Widget* now) {
  PmControlView* v = view_in(now, top);
  if (!v) return;
  top->focus = v->hwnd;
  top->redraw();
  PmLock lk(pm().lock);
  if (PmWindow* c = pm_find_locked(v->hwnd)) pm_set_focus_locked(c);
}

int dispatch(int event, Fl_Window* win) {
  auto* top = dynamic_cast<PmTopWindow*>(win);
  if (top && event == FL_KEYBOARD && route_key(top)) return 1;
  Fl_Widget* before = Fl::focus();
  int used = Fl::handle_(event, win);
  if (top) {
    if (event == FL_PUSH && Fl::focus() != before)
      adopt_focus(top, Fl::focus());
    else if (top->hwnd == active_top && (event == FL_FOCUS || event == FL_SHOW))
      pm_fltk_apply_focus(top);  // FLTK gave the focus to its first widget
  }
  return used;
}

}  // namespace

void pm_fltk_keys_start() { Fl::event_dispatch(dispatch); }

void pm_fltk_apply_focus(PmTopWindow* tw) {
  active_top = tw->hwnd;
  if (Fl::grab()) return;  // a dropped list has the keyboard
  Fl_Widget* want = tw;
  if (auto it = tw->controls.find(tw->focus); tw->focus && it != tw->controls.end()) want = it->second;
  Fl_Widget* old = Fl::focus();
  if (old == want) return;
  Fl::focus(want);
  // Focus rings and the default border move: draw the window again.
  if (old && old->window()) old->window()->redraw();
  tw->redraw();
}
