// Entry fields and multi-line entry fields.
#include <algorithm>
#include <cstring>

#include "pm_internal.h"

// Handles WM_CHAR outside the lock. For the other messages it takes the model lock, finds the
// window, and releases the lock before it sends any notification. An unknown handle or message
// returns 0.
MRESULT pm_entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) return pm_control_char(hwnd, mp1, mp2);
  HWND owner;
  ULONG id;
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(hwnd);
    if (!w) return 0;
    switch (msg) {
      case EM_SETTEXTLIMIT:
        // Existing text is cut to the new limit at once. For example, with a limit of 5, "abcdefg"
        // becomes "abcde".
        w->text_limit = SHORT1FROMMP(mp1);
        if (w->text.size() > w->text_limit) w->text.resize(w->text_limit);
        pm_changed_locked(w);
        return MRFROMLONG(TRUE);
      case PMI_SETTEXT:
        // A person replacing the text; the owner hears of the change.
        if (!w->enabled || (w->style & ES_READONLY)) return 0;
        // The text comes from pending_text, set by pm_input_text_locked. A disabled or read-only
        // field returns before this, so the stored text is dropped and the owner hears nothing.
        w->text = w->pending_text;
        if (w->text.size() > w->text_limit) w->text.resize(w->text_limit);
        pm_changed_locked(w);
        owner = w->owner;
        id = w->id;
        break;
      default:
        return 0;
    }
  }
  // Sent only after the lock scope has closed, so the model lock is not held while the owner
  // handles EN_CHANGE.
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, EN_CHANGE), MPFROMHWND(hwnd));
  return 0;
}

// Stores the text and posts PMI_SETTEXT to the window's queue. With no queue, or a destroyed one,
// the text is stored but never applied. Each call posts its own message, but every message applies
// whatever pending_text holds at that moment.
void pm_input_text_locked(PmWindow* w, const std::string& text) {
  w->pending_text = text;
  if (!w->queue || w->queue->destroyed) return;
  QMSG m{};
  m.hwnd = w->hwnd;
  m.msg = PMI_SETTEXT;
  w->queue->posted.push_back(m);
  pm_wake_locked(w->queue.get());
}

void pm_input_text(HWND hwnd, const std::string& text) {
  PmLock lk(pm().lock);
  if (PmWindow* w = pm_find_locked(hwnd)) pm_input_text_locked(w, text);
}

// Turns every CR or CR LF pair into one LF. For example, "a\r\nb\rc" becomes "a\nb\nc".
std::string pm_mle_display_text(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') {
      out += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else {
      out += raw[i];
    }
  }
  return out;
}

MRESULT pm_mle_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) return pm_control_char(hwnd, mp1, mp2);
  PmLock lk(pm().lock);
  PmWindow* w = pm_find_locked(hwnd);
  if (!w) return 0;
  switch (msg) {
    case MLM_SETIMPORTEXPORT:
      w->mle_buffer = static_cast<char*>(mp1);
      w->mle_buffer_size = LONGFROMMP(mp2);
      // TRUE only when a non-null buffer was given.
      return MRFROMLONG(w->mle_buffer != nullptr);
    case MLM_FORMAT:
      w->mle_format = SHORT1FROMMP(mp1);
      return MRFROMLONG(TRUE);
    case MLM_IMPORT: {
      // Inserts bytes of the transfer buffer at the import point (-1: the
      // end) and moves the point behind them.
      PIPT pipt = static_cast<PIPT>(mp1);
      ULONG count = LONGFROMMP(mp2);
      if (!pipt || !w->mle_buffer || count > w->mle_buffer_size) {
        pm_set_error(PMERR_INVALID_PARAMETER);
        return 0;
      }
      // A negative or too large point means the end. With 10 bytes of text, a point of -1 or 20
      // gives 10. A point of 3 with count 4 inserts at 3 and leaves the point at 7.
      size_t at = (*pipt < 0 || (size_t)*pipt > w->text.size()) ? w->text.size() : (size_t)*pipt;
      w->text.insert(at, w->mle_buffer, count);
      *pipt = (IPT)(at + count);
      pm_changed_locked(w);
      return MRFROMLONG(count);
    }
    case MLM_QUERYTEXTLENGTH:
      // Counted after the line-end conversion, so a CR LF pair counts as one character.
      return MRFROMLONG(pm_mle_display_text(w->text).size());
    case MLM_SETTEXTLIMIT:
      // Unlike EM_SETTEXTLIMIT, this does not trim text already held.
      w->text_limit = LONGFROMMP(mp1);
      return MRFROMLONG(TRUE);
    case MLM_SETREADONLY: {
      // The previous read-only state is returned.
      bool was = (w->style & MLS_READONLY) != 0;
      if (mp1)
        w->style |= MLS_READONLY;
      else
        w->style &= ~MLS_READONLY;
      pm_changed_locked(w);
      return MRFROMLONG(was);
    }
    case MLM_QUERYREADONLY:
      return MRFROMLONG((w->style & MLS_READONLY) != 0);
    default:
      return 0;
  }
}
