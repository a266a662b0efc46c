// List boxes and drop-down comboboxes: items, selection, and the
// notifications a selection sends to the owner.
#include <algorithm>
#include <cstring>

#include "pm_internal.h"

// The code sent to a plain list box's owner when an item is selected.
#define LN_SELECT 1

namespace {

// Selects (or deselects) an item and tells the owner, within the call, as a
// person's choice would: a combobox reports the list selection and then the
// change of its entry field text.
MRESULT select_item(HWND hwnd, LONG index, bool select) {
  HWND owner;
  ULONG id;
  bool combo;
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(hwnd);
    // A bad handle or index sets the error and returns FALSE. Nothing is changed and no
    // notification is sent.
    if (!w || index < 0 || index >= (LONG)w->items.size()) {
      pm_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
      return MRFROMLONG(FALSE);
    }
    if (select) {
      w->selection = index;
      // A combobox's entry text follows the chosen item.
      if (w->kind == PmKind::Combo) w->text = w->items[index];
    } else if (w->selection == index) {
      // Deselecting an item other than the selected one leaves the selection as it was.
      w->selection = LIT_NONE;
    }
    pm_changed_locked(w);
    owner = w->owner;
    id = w->id;
    combo = w->kind == PmKind::Combo;
  }
  // Deselecting sends no notification.
  if (!select) return MRFROMLONG(TRUE);
  if (combo) {
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CBN_LBSELECT), MPFROMHWND(hwnd));
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CBN_EFCHANGE), MPFROMHWND(hwnd));
  } else {
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, LN_SELECT), MPFROMHWND(hwnd));
  }
  return MRFROMLONG(TRUE);
}

}  // namespace

MRESULT pm_list_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) return pm_control_char(hwnd, mp1, mp2);
  // The index is read as a signed 16-bit value, so 0xFFFF becomes -1 and fails the range check in
  // select_item.
  if (msg == LM_SELECTITEM) return select_item(hwnd, (SHORT)SHORT1FROMMP(mp1), mp2 != 0);
  if (msg == PMI_SELECT) {
    {
      PmLock lk(pm().lock);
      PmWindow* w = pm_find_locked(hwnd);
      // A disabled list ignores a person's selection. The lock is released before select_item
      // runs, because select_item takes the lock itself.
      if (!w || !w->enabled) return 0;
    }
    return select_item(hwnd, (LONG)LONGFROMMP(mp1), true);
  }
  PmLock lk(pm().lock);
  PmWindow* w = pm_find_locked(hwnd);
  if (!w) return 0;
  auto& items = w->items;
  switch (msg) {
    case LM_QUERYITEMCOUNT:
      return MRFROMLONG(items.size());
    case LM_INSERTITEM: {
      SHORT at = (SHORT)SHORT1FROMMP(mp1);
      std::string text = mp2 ? static_cast<const char*>(mp2) : "";
      LONG index;
      // Any position at or past the end appends. With 3 items, a position of 7 inserts at 3.
      if (at == LIT_END || at >= (SHORT)items.size()) {
        index = (LONG)items.size();
      } else if (at == LIT_SORTASCENDING) {
        // Inserts after any equal texts. This keeps the list in order only if it is already
        // sorted. With {"a","c"}, "b" goes in at index 1.
        index = (LONG)(std::upper_bound(items.begin(), items.end(), text) - items.begin());
      } else if (at >= 0) {
        index = at;
      } else {
        pm_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
        return MRFROMLONG((ULONG)LIT_ERROR);
      }
      items.insert(items.begin() + index, text);
      // The selection moves with its item. If item 2 is selected and a new item goes in at 1, the
      // selection becomes 3.
      if (w->selection != LIT_NONE && w->selection >= index) ++w->selection;
      pm_changed_locked(w);
      return MRFROMLONG(index);
    }
    case LM_DELETEITEM: {
      SHORT at = (SHORT)SHORT1FROMMP(mp1);
      // An out-of-range index deletes nothing and returns the unchanged count.
      if (at < 0 || at >= (SHORT)items.size()) return MRFROMLONG(items.size());
      items.erase(items.begin() + at);
      // Deleting the selected item clears the selection, and a later selection shifts down. If
      // item 4 is selected and item 2 is deleted, the selection becomes 3.
      if (w->selection == at)
        w->selection = LIT_NONE;
      else if (w->selection > at)
        --w->selection;
      pm_changed_locked(w);
      return MRFROMLONG(items.size());
    }
    case LM_DELETEALL:
      items.clear();
      w->selection = LIT_NONE;
      pm_changed_locked(w);
      return MRFROMLONG(TRUE);
    case LM_QUERYSELECTION: {
      // Single selection: only the first selected item exists.
      SHORT after = (SHORT)SHORT1FROMMP(mp1);
      // With a single selection there is no "next" selected item, so any start other than
      // LIT_FIRST gives LIT_NONE.
      if (after != LIT_FIRST) return MRFROMLONG((ULONG)LIT_NONE);
      return MRFROMLONG((ULONG)w->selection);
    }
    case LM_QUERYITEMTEXTLENGTH: {
      SHORT at = (SHORT)SHORT1FROMMP(mp1);
      if (at < 0 || at >= (SHORT)items.size()) return MRFROMLONG((ULONG)LIT_ERROR);
      return MRFROMLONG(items[at].size());
    }
    case LM_QUERYITEMTEXT: {
      SHORT at = (SHORT)SHORT1FROMMP(mp1);
      SHORT cch = (SHORT)SHORT2FROMMP(mp1);
      char* buf = static_cast<char*>(mp2);
      if (at < 0 || at >= (SHORT)items.size() || !buf || cch <= 0) return 0;
      // Copies at most cch-1 bytes and always adds a terminator. For "hello" with cch 4, it copies
      // "hel" and returns 3.
      size_t n = std::min(items[at].size(), (size_t)cch - 1);
      memcpy(buf, items[at].data(), n);
      buf[n] = 0;
      return MRFROMLONG(n);
    }
    case LM_SETITEMTEXT: {
      SHORT at = (SHORT)SHORT1FROMMP(mp1);
      if (at < 0 || at >= (SHORT)items.size()) return MRFROMLONG(FALSE);
      // A null text pointer sets the item to an empty string. A combobox's entry text is not
      // updated here.
      items[at] = mp2 ? static_cast<const char*>(mp2) : "";
      pm_changed_locked(w);
      return MRFROMLONG(TRUE);
    }
    default:
      return 0;
  }
}
