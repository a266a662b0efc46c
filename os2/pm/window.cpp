// Windows: creation and destruction, the handle table, classes, window words
// and the parent/owner relations.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pm_internal.h"

namespace {

// One entry per predefined control class: its atom, the model kind it creates, its window
// procedure, and the name stored as class_name.
struct Builtin {
  ULONG atom;
  PmKind kind;
  PFNWP proc;
  const char* name;
};

const Builtin kBuiltins[] = {
    {0x0001, PmKind::Frame, pm_frame_proc, "frame"},
    {0x0002, PmKind::Combo, pm_list_proc, "combobox"},
    {0x0003, PmKind::Button, pm_button_proc, "button"},
    {0x0005, PmKind::Static, pm_static_proc, "static"},
    {0x0006, PmKind::Entry, pm_entry_proc, "entryfield"},
    {0x0007, PmKind::ListBox, pm_list_proc, "listbox"},
    {0x0009, PmKind::TitleBar, pm_titlebar_proc, "titlebar"},
    {0x000A, PmKind::Mle, pm_mle_proc, "mle"},
    {0x0025, PmKind::Container, pm_container_proc, "container"},
    {0x0026, PmKind::Slider, pm_slider_proc, "slider"},
};

// On 64-bit, the mask keeps all the upper bits, so only pointer values 0xFFFF0000 to 0xFFFFFFFF
// count as atoms. For example, 0xFFFF0005 is atom 5, the static class.
bool is_atom(PCSZ cls) {
  uintptr_t v = (uintptr_t)cls;
  return (v & ~(uintptr_t)0xFFFF) == 0xFFFF0000UL;
}

// Classes are looked up by name; "#5" is the textual form of WC_STATIC.
const Builtin* builtin_for(PCSZ cls) {
  // A "#" string that parses to no listed atom, such as "#abc" (0) or "#4", returns nullptr. The
  // caller then looks the string up among registered classes.
  ULONG atom = 0;
  if (is_atom(cls)) {
    atom = (ULONG)((uintptr_t)cls & 0xFFFF);
  } else if (cls && cls[0] == '#') {
    atom = (ULONG)strtoul(cls + 1, nullptr, 10);
  } else {
    return nullptr;
  }
  for (const Builtin& b : kBuiltins)
    if (b.atom == atom) return &b;
  return nullptr;
}

}  // namespace

// Returns null, without setting an error, for unknown handles and for windows already marked
// destroyed. pm_window_locked adds PMERR_INVALID_HWND on top of this.
PmWindow* pm_find_locked(HWND hwnd) {
  auto it = pm().windows.find(hwnd);
  if (it == pm().windows.end() || it->second->destroyed) return nullptr;
  return it->second.get();
}

PmWindow* pm_window_locked(HWND hwnd) {
  PmWindow* w = pm_find_locked(hwnd);
  if (!w) pm_set_error(PMERR_INVALID_HWND);
  return w;
}

// Returns the first match in the children's order. Handles of windows that are gone are skipped.
PmWindow* pm_child_locked(PmWindow* parent, ULONG id) {
  for (HWND c : parent->children) {
    PmWindow* w = pm_find_locked(c);
    if (w && w->id == id) return w;
  }
  return nullptr;
}

// The front of zorder is the topmost window. The remove-then-insert keeps each handle in the list
// once.
void pm_raise_locked(HWND hwnd) {
  auto& z = pm().zorder;
  z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
  z.insert(z.begin(), hwnd);
  pm_changed_locked(nullptr);
}

// A system-modal window stays active over every other window until it
// closes, whichever was shown last.
static bool system_modal(const PmWindow* w) {
  return (w->box && (w->box->style & MB_SYSTEMMODAL)) || (w->style & FS_SYSMODAL) || (w->frame_flags & FCF_SYSMODAL);
}

// A system-modal window anywhere in the order wins over a non-modal one above it. For example,
// with zorder [A, B], both shown and B system-modal, the result is B. Windows that are hidden,
// disabled or dismissed are never returned.
PmWindow* pm_active_locked() {
  PmWindow* top = nullptr;
  for (HWND h : pm().zorder) {
    PmWindow* w = pm_find_locked(h);
    if (!w || !w->visible || !w->enabled || w->dismissed) continue;
    if (system_modal(w)) return w;
    if (!top) top = w;
  }
  return top;
}

// Registering a name again replaces the entry. Windows that already exist keep their procedure and
// words, because pm_create_window copies them at creation. Atoms are refused as names.
BOOL WinRegisterClass(HAB, PCSZ name, PFNWP proc, ULONG style, ULONG cb) {
  if (!name || is_atom(name) || !*name || !proc) {
    pm_set_error(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  PmLock lk(pm().lock);
  pm().classes[name] = PmClass{proc, style, cb};
  return TRUE;
}

// Marks a window shown; top-level windows are raised and, the first time,
// recorded in the transcript.
static void show_locked(PmWindow* w, bool show) {
  // Returns early when nothing changes, so a repeated show does not raise the window again, notify
  // the player or write a transcript line.
  if (w->visible == show) return;
  w->visible = show;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  // Only top-level windows are raised and reported. Hiding one leaves it in zorder, where
  // pm_active_locked skips it.
  if (w->parent == HWND_DESKTOP) {
    if (show) pm_raise_locked(w->hwnd);
    if (show) pm_player_shown_locked(w);
    if (show && !w->shown_once) {
      w->shown_once = true;
      if (w->is_dialog)
        pm_transcript("dialog " + std::to_string(w->template_id));
      else if (w->is_stdwindow)
        pm_transcript("window \"" + pm_c_escape(w->text) + "\"");
    }
  }
  pm_changed_locked(w);
}

void pm_show_locked(PmWindow* w, bool show) { show_locked(w, show); }

HWND pm_create_window(HWND parent, PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                      HWND owner, ULONG id, PVOID ctldata, PCSZ font) {
  PmLock lk(pm().lock);
  // A window belongs to the calling thread's queue, so a thread that has no queue cannot create
  // windows.
  std::shared_ptr<PmQueue> q = pm_current_queue_locked();
  if (!q) {
    pm_set_error(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  PmWindow* pw = nullptr;
  if (parent != HWND_DESKTOP && parent != HWND_OBJECT) {
    pw = pm_window_locked(parent);
    if (!pw) return 0;
  }
  auto w = std::make_shared<PmWindow>();
  // Builtins are checked first, so a registered class named like "#5" is never reached through
  // this path.
  if (const Builtin* b = builtin_for(cls)) {
    w->kind = b->kind;
    w->proc = b->proc;
    w->class_name = b->name;
  } else {
    auto it = cls ? pm().classes.find(cls) : pm().classes.end();
    if (it == pm().classes.end()) {
      pm_set_error(PMERR_INVALID_PARAMETER);
      return 0;
    }
    w->kind = PmKind::User;
    w->proc = it->second.proc;
    w->class_name = cls;
    // Window words come from the class's byte count and start as zeros. Builtin windows get none,
    // so word access on them fails as out of range.
    w->words.assign(it->second.cb_words, 0);
  }
  // Handles come from an increasing counter, and this code never gives one out again.
  w->hwnd = pm().next_hwnd++;
  w->parent = (parent == HWND_OBJECT) ? HWND_OBJECT : (pw ? parent : HWND_DESKTOP);
  w->owner = owner;
  w->id = id;
  // WS_VISIBLE is set only after WM_CREATE accepts the window, so a refused window is never raised
  // or reported.
  w->style = style & ~WS_VISIBLE;
  w->queue = q;
  w->text = text ? text : "";
  w->font = font ? font : "";
  w->x = x;
  w->y = y;
  w->cx = cx;
  w->cy = cy;
  w->enabled = !(style & WS_DISABLED);
  switch (w->kind) {
    case PmKind::Entry:
      if (ctldata) w->text_limit = static_cast<const ENTRYFDATA*>(ctldata)->cchEditLimit;
      // The initial text is cut to the entry limit. The limit given in ENTRYFDATA applies only
      // when ctldata is passed.
      if (w->text.size() > w->text_limit) w->text.resize(w->text_limit);
      break;
    case PmKind::Slider:
      if (ctldata) w->slider = *static_cast<const SLDCDATA*>(ctldata);
      break;
    case PmKind::Container:
      w->cnr = std::make_unique<PmContainer>();
      break;
    case PmKind::Combo:
    case PmKind::ListBox:
      w->selection = LIT_NONE;
      break;
    default:
      break;
  }
  HWND h = w->hwnd;
  pm().windows[h] = w;
  if (pw) pw->children.push_back(h);
  if (w->parent == HWND_DESKTOP) pm().zorder.push_back(h);
  pm_changed_locked(w.get());
  // The lock is released before WM_CREATE, because the window procedure may call functions that
  // take it again.
  lk.unlock();

  // A window procedure refuses its creation by returning TRUE.
  if (pm_call_proc(h, WM_CREATE, ctldata, 0)) {
    // WinDestroyWindow also sends WM_DESTROY to the refused window and any children it created.
    WinDestroyWindow(h);
    pm_set_error(PMERR_INVALID_PARAMETER);
    return 0;
  }
  if (style & WS_VISIBLE) {
    lk.lock();
    // The window is looked up again, because WM_CREATE may have destroyed it.
    if (PmWindow* ww = pm_find_locked(h)) show_locked(ww, true);
  }
  return h;
}

HWND WinCreateWindow(HWND parent, PCSZ cls, PCSZ name, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                     HWND owner, HWND, ULONG id, PVOID ctldata, PVOID presparams) {
  // The one presentation parameter the layer knows is the font.
  std::string font;
  // PRESPARAMS holds records made of a 4-byte id, a 4-byte length and the data. A record that runs
  // past cb ends the walk. If a font appears twice, the last one is used, read up to its first
  // NUL.
  if (auto* pp = static_cast<const PRESPARAMS*>(presparams)) {
    const BYTE* p = reinterpret_cast<const BYTE*>(pp->aparam);
    const BYTE* end = p + pp->cb;
    while (p + 8 <= end) {
      ULONG pid, cb;
      memcpy(&pid, p, 4);
      memcpy(&cb, p + 4, 4);
      if (p + 8 + cb > end) break;
      if (pid == PP_FONTNAMESIZE) font.assign(reinterpret_cast<const char*>(p + 8), strnlen((const char*)p + 8, cb));
      p += 8 + cb;
    }
  }
  HWND h = pm_create_window(parent, cls, name, style, x, y, cx, cy, owner, id, ctldata,
                            font.empty() ? nullptr : font.c_str());
  if (h) {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(h);
    // Frames get their layout here, once the caller's flags and size are in place.
    if (w && w->kind == PmKind::Frame) pm_layout_frame_locked(w);
  }
  return h;
}

// Pre-order: each window comes before its children. This is the order in which WM_DESTROY is sent.
static void collect_subtree_locked(HWND h, std::vector<HWND>& out) {
  PmWindow* w = pm_find_locked(h);
  if (!w) return;
  out.push_back(h);
  for (HWND c : w->children) collect_subtree_locked(c, out);
}

// WM_DESTROY is sent without the lock held, so the procedures may call back in. Windows that
// vanish meanwhile are skipped below.
BOOL WinDestroyWindow(HWND hwnd) {
  std::vector<HWND> all;
  {
    PmLock lk(pm().lock);
    if (!pm_window_locked(hwnd)) return FALSE;
    collect_subtree_locked(hwnd, all);
  }
  // The window hears of its end first, then its children.
  for (HWND h : all) WinSendMsg(h, WM_DESTROY, 0, 0);
  PmLock lk(pm().lock);
  for (HWND h : all) {
    auto it = pm().windows.find(h);
    if (it == pm().windows.end()) continue;
    PmWindow* w = it->second.get();
    if (w->destroyed) continue;
    w->destroyed = true;
    w->visible = false;
    w->dismissed = true;  // ends a modal loop that still runs on it
    w->cnr.reset();
    if (PmWindow* p = pm_find_locked(w->parent)) {
      auto& ch = p->children;
      ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
    }
    auto& z = pm().zorder;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
    // Wakes the owning thread's queue, so a thread waiting there notices the window has gone.
    if (w->queue) pm_wake_locked(w->queue.get());
    pm().windows.erase(it);
  }
  pm_changed_locked(nullptr);
  return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  PmLock lk(pm().lock);
  return pm_find_locked(hwnd) != nullptr;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  PmLock lk(pm().lock);
  PmWindow* p = pm_window_locked(parent);
  if (!p) return 0;
  PmWindow* c = pm_child_locked(p, id);
  if (!c) {
    pm_set_error(PMERR_INVALID_PARAMETER);
    return 0;
  }
  return c->hwnd;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return 0;
  switch (cmd) {
    case QW_PARENT: return w->parent;
    case QW_OWNER: return w->owner;
    // Top means the first child in creation order and bottom means the last; neither depends on
    // z-order.
    case QW_TOP:
    case QW_BOTTOM:
      if (w->children.empty()) return 0;
      return cmd == QW_TOP ? w->children.front() : w->children.back();
    // Siblings are found in the parent's children list. A top-level window's parent is not in the
    // table, so it returns 0. For example, with children [5, 7, 9], QW_NEXT of 7 gives 9 and
    // QW_PREV of 5 gives 0.
    default: {
      PmWindow* p = pm_find_locked(w->parent);
      if (!p) return 0;
      auto it = std::find(p->children.begin(), p->children.end(), hwnd);
      if (cmd == QW_NEXT) return (it + 1 < p->children.end()) ? *(it + 1) : 0;
      if (cmd == QW_PREV) return it > p->children.begin() ? *(it - 1) : 0;
      pm_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
    }
  }
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return 0;
  // QWS_ID is checked before the words. Any other index is a byte offset that needs two bytes:
  // with 8 bytes of words, 6 works and 7 fails.
  if (index == QWS_ID) return (USHORT)w->id;
  if (index < 0 || (size_t)index + 2 > w->words.size()) {
    pm_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  USHORT v;
  memcpy(&v, &w->words[index], 2);
  return v;
}

// Index is a byte offset that must leave room for sizeof(T) bytes. When both pointers are given,
// the old value is read before the new one is written.
template <typename T>
static bool word_access(HWND hwnd, LONG index, T* get, const T* set) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return false;
  if (index < 0 || (size_t)index + sizeof(T) > w->words.size()) {
    pm_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  if (get) memcpy(get, &w->words[index], sizeof(T));
  if (set) memcpy(&w->words[index], set, sizeof(T));
  return true;
}

// A failure returns null, the same as a stored null. Only the error code set by word_access tells
// the two apart.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  PVOID p = nullptr;
  return word_access<PVOID>(hwnd, index, &p, nullptr) ? p : nullptr;
}
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) { return word_access<PVOID>(hwnd, index, nullptr, &p); }
ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  ULONG v = 0;
  return word_access<ULONG>(hwnd, index, &v, nullptr) ? v : 0;
}
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG v) { return word_access<ULONG>(hwnd, index, nullptr, &v); }

MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND h = WinWindowFromID(dlg, id);
  return h ? WinSendMsg(h, msg, mp1, mp2) : 0;
}
