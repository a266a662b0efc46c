// Push buttons, check boxes and radio buttons, and static controls.
#include "pm_internal.h"

std::vector<PmWindow*> pm_radio_group_locked(PmWindow* w) {
  std::vector<PmWindow*> group;
  PmWindow* parent = pm_find_locked(w->parent);
  if (!parent || !is_auto_radio(w)) return group;
  auto& ch = parent->children;
  size_t self = 0;
  while (self < ch.size() && ch[self] != w->hwnd) ++self;
  if (self == ch.size()) return group;
  size_t first = self;
  // Stepping back stops at a button carrying WS_GROUP or when the previous sibling is not an auto
  // radio button.
  while (first > 0 && !(pm_find_locked(ch[first])->style & WS_GROUP) && is_auto_radio(pm_find_locked(ch[first - 1])))
    --first;
  for (size_t i = first; i < ch.size(); ++i) {
    PmWindow* n = pm_find_locked(ch[i]);
    if (!is_auto_radio(n) || (i > first && (n->style & WS_GROUP))) break;
    group.push_back(n);
  }
  return group;
}

namespace {

// Clears the other auto radio buttons of w's group.
void clear_group_locked(PmWindow* w) {
  for (PmWindow* o : pm_radio_group_locked(w)) {
    if (o != w && o->check) {
      o->check = 0;
      pm_changed_locked(o);
    }
  }
}

}  // namespace

MRESULT pm_button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case BM_QUERYCHECK: {
      PmLock lk(pm().lock);
      PmWindow* w = pm_find_locked(hwnd);
      return w ? MRFROMLONG(w->check) : 0;
    }
    case BM_SETCHECK: {
      PmLock lk(pm().lock);
      PmWindow* w = pm_find_locked(hwnd);
      if (!w) return 0;
      // BM_SETCHECK returns the check state the button had before.
      LONG previous = w->check;
      w->check = SHORT1FROMMP(mp1);
      // Checking one radio button of a group clears the others, however it
      // is checked: a group never shows two choices at once.
      if (w->check && is_auto_radio(w)) clear_group_locked(w);
      pm_changed_locked(w);
      return MRFROMLONG(previous);
    }
    case BM_SETDEFAULT: {
      PmLock lk(pm().lock);
      PmWindow* w = pm_find_locked(hwnd);
      if (!w) return 0;
      if (SHORT1FROMMP(mp1))
        w->style |= BS_DEFAULT;
      else
        w->style &= ~BS_DEFAULT;
      pm_changed_locked(w);
      return MRFROMLONG(TRUE);
    }
    case BM_CLICK:
    case PMI_CLICK: {
      HWND owner;
      ULONG id, type;
      // PMI_CLICK with a nonzero mp1 delivers WM_COMMAND synchronously; every other click posts
      // it.
      bool now = msg == PMI_CLICK && mp1 != 0;
      {
        PmLock lk(pm().lock);
        PmWindow* w = pm_find_locked(hwnd);
        // A disabled button ignores clicks: nothing changes and the owner is not notified.
        if (!w || !w->enabled) return 0;
        owner = w->owner;
        id = w->id;
        type = button_type(w);
        // An auto check box toggles, while an auto radio button always becomes checked and clears
        // its group.
        if (type == BS_AUTOCHECKBOX) w->check = !w->check;
        if (type == BS_AUTORADIOBUTTON) {
          w->check = 1;
          clear_group_locked(w);
        }
        pm_changed_locked(w);
      }
      if (type == BS_PUSHBUTTON || type == BS_USERBUTTON) {
        MPARAM m2 = MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE);
        if (now)
          WinSendMsg(owner, WM_COMMAND, MPFROMSHORT(id), m2);
        else
          WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), m2);
      } else {
        // Buttons other than push and user buttons report BN_CLICKED to the owner by a synchronous
        // WM_CONTROL.
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(hwnd));
      }
      return 0;
    }
    case WM_CHAR:
      return pm_control_char(hwnd, mp1, mp2);
    default:
      return 0;
  }
}

// Static controls handle only keyboard input.
MRESULT pm_static_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return msg == WM_CHAR ? pm_control_char(hwnd, mp1, mp2) : 0;
}
