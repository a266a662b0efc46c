// What a key means. Renderers and the response-file player deliver keys as
// WM_CHAR to the focus window; the rules live here only: the keys a control
// uses itself, and the dialog manager's Tab, arrow, Space and Enter rules.
#include <algorithm>

#include "pm_internal.h"

namespace {

struct Key {
  USHORT flags;
  USHORT vkey;
};

Key key_of(MPARAM mp1, MPARAM mp2) { return Key{SHORT1FROMMP(mp1), SHORT2FROMMP(mp2)}; }

bool pressed(const Key& k) { return (k.flags & KC_VIRTUALKEY) && !(k.flags & KC_KEYUP); }

// A control that can hold the focus: shown and enabled, and of a kind that
// takes input.
bool focusable(const PmWindow* c) {
  if (!c || !c->visible || !c->enabled) return false;
  switch (c->kind) {
    case PmKind::Button:
    case PmKind::Entry:
    case PmKind::ListBox:
    case PmKind::Combo:
    case PmKind::Mle:
    case PmKind::Container:
      return true;
    default:
      return false;
  }
}

// Tab enters a radio group at its checked button.
PmWindow* entry_point_locked(PmWindow* c) {
  for (PmWindow* r : pm_radio_group_locked(c))
    if (r->check && focusable(r)) return r;
  return c;
}

bool same_group(PmWindow* a, PmWindow* b) {
  if (!is_auto_radio(a) || !is_auto_radio(b)) return false;
  auto g = pm_radio_group_locked(a);
  return std::find(g.begin(), g.end(), b) != g.end();
}

// The next (or previous) tab stop after the focus in the order of the
// template, wrapping around; a radio group counts as one stop.
PmWindow* next_tab_stop_locked(PmWindow* frame, bool forward) {
  const auto& ch = frame->children;
  const int n = (int)ch.size();
  PmWindow* focus = pm_find_locked(frame->focus);
  int at = focus ? (int)(std::find(ch.begin(), ch.end(), focus->hwnd) - ch.begin()) : n;
  if (at == n) at = forward ? n - 1 : 0;
  for (int step = 1; step <= n; ++step) {
    PmWindow* c = pm_find_locked(ch[((at + (forward ? step : -step)) % n + n) % n]);
    if (!focusable(c) || !(c->style & WS_TABSTOP) || c == focus || same_group(c, focus)) continue;
    return entry_point_locked(c);
  }
  return nullptr;
}

// The radio button an arrow key moves to within the focus's group.
PmWindow* next_in_group_locked(PmWindow* focus, bool forward) {
  auto group = pm_radio_group_locked(focus);
  int n = (int)group.size();
  int at = (int)(std::find(group.begin(), group.end(), focus) - group.begin());
  for (int step = 1; step < n; ++step) {
    PmWindow* c = group[((at + (forward ? step : -step)) % n + n) % n];
    if (focusable(c)) return c;
  }
  return nullptr;
}

PmWindow* default_button_locked(PmWindow* frame) {
  for (HWND h : frame->children) {
    PmWindow* b = pm_find_locked(h);
    if (is_push_button(b) && (b->style & BS_DEFAULT) && b->enabled && b->visible) return b;
  }
  return nullptr;
}

void click(HWND button) {
  // The command reaches the dialog before the key is done, as a click's does
  // before the next input.
  if (button) WinSendMsg(button, PMI_CLICK, MPFROMLONG(1), 0);
}

// A selection moved by a key in a list or container: the new index.
LONG moved(LONG current, LONG count, LONG page, USHORT vkey) {
  if (count <= 0) return -1;
  LONG to = current;
  switch (vkey) {
    case VK_UP: to = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: to = current + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_PAGEUP: to = current - page; break;
    case VK_PAGEDOWN: to = current < 0 ? page - 1 : current + page; break;
    default: return current;
  }
  return std::max<LONG>(0, std::min(to, count - 1));
}

bool is_move_key(USHORT vkey) {
  return vkey == VK_UP || vkey == VK_DOWN || vkey == VK_HOME || vkey == VK_END || vkey == VK_PAGEUP ||
         vkey == VK_PAGEDOWN;
}

}  // namespace

void pm_char_params(USHORT vkey, USHORT flags, MPARAM* mp1, MPARAM* mp2) {
  USHORT ch = vkey == VK_SPACE ? ' ' : 0;
  *mp1 = MPFROM2SHORT(flags | KC_VIRTUALKEY | (ch ? KC_CHAR : 0), 1);
  *mp2 = MPFROM2SHORT(ch, vkey);
}

PmWindow* pm_frame_of_locked(PmWindow* w) {
  while (w && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT) w = pm_find_locked(w->parent);
  return w;
}

PmWindow* pm_key_target_locked(PmWindow* frame) {
  PmWindow* f = pm_find_locked(frame->focus);
  return f && pm_frame_of_locked(f) == frame ? f : frame;
}

void pm_set_focus_locked(PmWindow* c) {
  PmWindow* frame = pm_frame_of_locked(c);
  if (!frame || frame->focus == c->hwnd) return;
  if (PmWindow* old = pm_find_locked(frame->focus)) pm_changed_locked(old);
  frame->focus = c == frame ? 0 : c->hwnd;
  pm_changed_locked(c);
  pm_changed_locked(frame);
}

void pm_focus_first_locked(PmWindow* frame) {
  frame->focus = 0;
  if (PmWindow* first = next_tab_stop_locked(frame, true)) pm_set_focus_locked(first);
}

MRESULT pm_control_char(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  Key k = key_of(mp1, mp2);
  HWND pass_to = 0;
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(hwnd);
    if (!w) return 0;
    pass_to = w->owner ? w->owner : w->parent;
    const bool plain = !(k.flags & (KC_ALT | KC_CTRL));
    if (pressed(k) && plain && w->enabled && is_move_key(k.vkey)) {
      if (w->kind == PmKind::Combo || w->kind == PmKind::ListBox) {
        // The list moves its selection and tells the owner, as a choice with
        // the mouse does.
        LONG to = moved(w->selection, (LONG)w->items.size(), 8, k.vkey);
        if (to >= 0 && to != w->selection) {
          lk.unlock();
          WinSendMsg(hwnd, LM_SELECTITEM, MPFROMSHORT(to), MPFROMLONG(TRUE));
        }
        return MRFROMLONG(TRUE);
      }
      if (w->kind == PmKind::Container) {
        // Rows of a detail view are about 18 pixels high.
        LONG to = moved(w->cnr->selected, (LONG)w->cnr->records.size(), std::max<LONG>(1, w->cy / 18 - 1), k.vkey);
        if (to >= 0 && to != w->cnr->selected) {
          w->cnr->selected = to;
          pm_changed_locked(w);
        }
        return MRFROMLONG(TRUE);
      }
    }
    if (pressed(k) && plain && w->enabled && w->kind == PmKind::Container &&
        (k.vkey == VK_NEWLINE || k.vkey == VK_ENTER)) {
      LONG selected = w->cnr->selected;
      lk.unlock();
      WinSendMsg(hwnd, PMI_ENTER, MPFROMLONG((ULONG)selected), 0);
      return MRFROMLONG(TRUE);
    }
  }
  return pass_to && pass_to != HWND_DESKTOP ? WinSendMsg(pass_to, WM_CHAR, mp1, mp2) : 0;
}

bool pm_dialog_char(HWND frame, MPARAM mp1, MPARAM mp2) {
  Key k = key_of(mp1, mp2);
  if (!pressed(k) || (k.flags & (KC_ALT | KC_CTRL))) return false;
  HWND press = 0;
  {
    PmLock lk(pm().lock);
    PmWindow* d = pm_find_locked(frame);
    if (!d) return false;
    PmWindow* focus = pm_find_locked(d->focus);
    if (focus && pm_frame_of_locked(focus) != d) focus = nullptr;
    switch (k.vkey) {
      case VK_TAB:
      case VK_BACKTAB:
        if (PmWindow* to = next_tab_stop_locked(d, k.vkey == VK_TAB && !(k.flags & KC_SHIFT))) pm_set_focus_locked(to);
        return true;
      case VK_UP:
      case VK_LEFT:
      case VK_DOWN:
      case VK_RIGHT:
        // Within an automatic radio group the arrows move the choice.
        if (is_auto_radio(focus)) {
          if (PmWindow* to = next_in_group_locked(focus, k.vkey == VK_DOWN || k.vkey == VK_RIGHT)) {
            pm_set_focus_locked(to);
            press = to->hwnd;
          }
        }
        break;
      case VK_SPACE:
        if (focus && focus->kind == PmKind::Button && focus->enabled) press = focus->hwnd;
        break;
      case VK_NEWLINE:
      case VK_ENTER:
        // The push button with the focus, else the default one.
        if (is_push_button(focus) && focus->enabled) {
          press = focus->hwnd;
        } else if (PmWindow* b = default_button_locked(d)) {
          press = b->hwnd;
        }
        break;
      default:
        return false;
    }
  }
  click(press);
  return true;
}
