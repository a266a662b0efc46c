// The response-file player: a thread of its own that waits for each action's
// target to appear (reacting to changes of the window model, never polling),
// then acts as a person would by posting the input to the control's thread.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pm_exit.h"
#include "pm_internal.h"
#include "pm_script.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Player {
  std::string path;
  std::vector<PmAction> actions;
  size_t current = 0;  // action being waited for or performed
  size_t done = 0;     // actions done (input delivered)
  // What the action at `done` waits for may come and go before the player
  // looks: a page that moves on by itself, a dialog that a box of another
  // thread covers at once. The window model reports every change (and every
  // window shown) under its lock, so a state reached at any moment since the
  // previous action was done is seen.
  bool seen = false;
  // Waiting for a window state: only that state (noted on every change) or
  // the program going idle can end the wait, so nothing else wakes the
  // player (a wake-up per message the program handles cost a thread switch
  // for each file an installation writes).
  bool waiting_for_state = false;
  bool finished = false;
  std::chrono::milliseconds timeout{30000};
  // The message action: counts messages handled by the active dialog, or,
  // after `dialog N`, by dialogs from template N (from the moment the action
  // before `dialog N` was done, so that none is missed while the player
  // catches up).
  std::atomic<bool> armed{false};
  ULONG hook_template = 0;
  ULONG hook_msg = 0;
  LONG hook_n = 0, hook_count = 0;
  const PmAction* hook_action = nullptr;
  bool hook_done = false;
  std::string hook_error;
};

Player* P = nullptr;  // never destroyed: the process may end at any moment

[[noreturn]] void fail(int line, const std::string& why) {
  pm_exit_script_failed("OS2_PM_SCRIPT " + P->path + " line " + std::to_string(line) + ": " + why);
}

// Every thread that uses PM waits for input and nothing is pending: nothing
// will change unless the person acts. With a real display the person may,
// so the player then only relies on its timeout.
bool idle_locked() {
  if (pm().fltk || pm().starting_threads > 0 || pm().queues.empty()) return false;
  for (auto& [h, q] : pm().queues)
    if (!q->waiting || !q->posted.empty() || !q->sent.empty()) return false;
  return true;
}

// Waits until cond() holds; false when it cannot come (idle) or the timeout passed.
template <typename Cond>
bool wait_for(PmLock& lk, Cond cond, bool* idle_out) {
  auto deadline = Clock::now() + P->timeout;
  *idle_out = false;
  for (;;) {
    if (cond()) return true;
    if (idle_locked()) {
      *idle_out = true;
      return false;
    }
    if (pm().changed.wait_until(lk, deadline) == std::cv_status::timeout) return cond();
  }
}

PmWindow* active_frame_locked() {
  PmWindow* w = pm_active_locked();
  return (w && !w->is_msgbox) ? w : nullptr;
}

// The page: the active window, or the top window under the message boxes
// that cover it (a box of another thread over a dialog).
PmWindow* page_locked() {
  PmWindow* act = pm_active_locked();
  if (!act || !act->is_msgbox) return act;
  for (HWND h : pm().zorder) {
    PmWindow* w = pm_find_locked(h);
    if (w && w->visible && !w->dismissed && !w->is_msgbox && w->parent == HWND_DESKTOP) return w;
  }
  return nullptr;
}

std::string describe(const PmWindow* w) {
  if (!w) return "no window is active";
  if (w->is_msgbox) return "a message box \"" + pm_c_escape(w->box->text) + "\" is active";
  if (w->is_dialog) return "dialog " + std::to_string(w->template_id) + " is active";
  return "window \"" + pm_c_escape(w->text) + "\" is active";
}

bool post_locked(PmWindow* w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!w->queue || w->queue->destroyed) return false;
  QMSG m{};
  m.hwnd = w->hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  w->queue->posted.push_back(m);
  pm_wake_locked(w->queue.get());
  return true;
}

// Waits (briefly, without failing) until the thread that received the input
// has handled it and waits again, so that the next action sees its effect.
void settle(PmLock& lk, std::shared_ptr<PmQueue> q) {
  if (!q) return;
  auto deadline = Clock::now() + P->timeout;
  while (!(q->destroyed || (q->posted.empty() && q->sent.empty() && q->waiting)))
    if (pm().changed.wait_until(lk, deadline) == std::cv_status::timeout) return;
}

// The control an action names, with why it is not usable yet.
PmWindow* control_locked(PmWindow* frame, const PmAction& a, std::string* why) {
  if (!frame) {
    *why = describe(pm_active_locked());
    return nullptr;
  }
  PmWindow* c = pm_child_locked(frame, a.id);
  if (!c) {
    *why = "control " + std::to_string(a.id) + " does not exist (" + describe(frame) + ")";
    return nullptr;
  }
  if (!c->enabled) {
    *why = "control " + std::to_string(a.id) + " is disabled";
    return nullptr;
  }
  return c;
}

LONG find_record(const PmWindow* c, const std::string& name) {
  const auto& rows = c->cnr->rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name) return (LONG)i;
    for (const auto& cell : rows[i].cells)
      if (cell == name) return (LONG)i;
  }
  return -1;
}

// The push button Enter presses in a dialog when the focus is on no push
// button, enabled or not.
PmWindow* default_push_button_locked(PmWindow* frame) {
  for (HWND h : frame->children) {
    PmWindow* b = pm_find_locked(h);
    if (is_push_button(b) && (b->style & BS_DEFAULT) && b->visible) return b;
  }
  return nullptr;
}

// Checks whether action a can be done now on frame; on success fills the
// input to deliver (target window, message, parameters).
struct Input {
  PmWindow* target = nullptr;
  ULONG msg = 0;
  MPARAM mp1 = 0, mp2 = 0;
  bool none = false;  // nothing to do (already in the wanted state)
};

bool prepare_locked(const PmAction& a, PmWindow* frame, Input* in, std::string* why, bool* hard) {
  *hard = false;
  const PmActionDef& def = pm_action_def(a.kind);
  PmWindow* c = nullptr;
  if (def.fits) {
    if (!(c = control_locked(frame, a, why))) return false;
    if (!def.fits(c)) {
      *why = "control " + std::to_string(a.id) + " is not " + def.control_is;
      *hard = true;
      return false;
    }
  } else if (!frame) {
    *why = describe(pm_active_locked());
    return false;
  }
  switch (a.kind) {
    case PmActKind::Click:
      *in = Input{c, PMI_CLICK};
      return true;
    case PmActKind::Check:
      if ((c->check != 0) == a.on) {
        in->none = true;
        return true;
      }
      if (!a.on && is_auto_radio(c)) {
        *why = "radio button " + std::to_string(a.id) + " is cleared by checking another of its group";
        *hard = true;
        return false;
      }
      *in = Input{c, PMI_CLICK};
      return true;
    case PmActKind::Text:
      *in = Input{c, PMI_SETTEXT};
      return true;
    case PmActKind::Select:
      if (a.n >= (LONG)c->items.size()) {
        *why = "list " + std::to_string(a.id) + " has " + std::to_string(c->items.size()) + " items";
        return false;
      }
      *in = Input{c, PMI_SELECT, MPFROMLONG(a.n)};
      return true;
    case PmActKind::Enter: {
      LONG index = -1;
      if (a.has_text && (index = find_record(c, a.text)) < 0) {
        *why = "container " + std::to_string(a.id) + " has no record \"" + pm_c_escape(a.text) + "\"";
        return false;
      }
      *in = Input{c, PMI_ENTER, MPFROMLONG((ULONG)index)};
      return true;
    }
    case PmActKind::Key: {
      // The key goes where a person's key goes: to the focus window. Like a
      // click it waits while what it acts on is disabled: the focus window,
      // and for Enter in a dialog the default push button it will press
      // (Next that the page enables once the text viewer has closed).
      PmWindow* target = pm_key_target_locked(frame);
      if (!target->enabled) {
        *why = "the focus window " + std::to_string(target->id) + " is disabled";
        return false;
      }
      const bool enter = a.id == VK_NEWLINE || a.id == VK_ENTER;
      if (enter && frame->is_dialog && !is_push_button(target) && target->kind != PmKind::Container &&
          target->kind != PmKind::Mle) {
        PmWindow* b = default_push_button_locked(frame);
        if (b && !b->enabled) {
          *why = "the default push button " + std::to_string(b->id) + " is disabled";
          return false;
        }
      }
      *in = Input{target, WM_CHAR};
      pm_char_params((USHORT)a.id, (USHORT)a.n, &in->mp1, &in->mp2);
      return true;
    }
    case PmActKind::Close:
      *in = Input{frame, WM_CLOSE};
      return true;
    default:
      *why = "cannot be done here";
      *hard = true;
      return false;
  }
}

const char* verb(PmActKind k) { return pm_action_def(k).verb; }

// Whether the window state a waiting action names holds now; why not, when
// asked (the model asks on every change, without why).
bool holds_locked(const PmAction& a, std::string* why) {
  PmWindow* act = pm_active_locked();
  switch (a.kind) {
    case PmActKind::Dialog: {
      const bool ok = act && act->is_dialog && act->template_id == a.id;
      if (!ok && why) *why = "dialog " + std::to_string(a.id) + " is not active; " + describe(act);
      return ok;
    }
    case PmActKind::Window: {
      const bool ok = act && act->is_stdwindow && (!a.has_text || act->text == a.text);
      if (!ok && why) *why = "no window \"" + pm_c_escape(a.text) + "\" is active; " + describe(act);
      return ok;
    }
    case PmActKind::Wait:
    case PmActKind::Slider: {
      PmWindow* page = page_locked();
      PmWindow* c = page ? pm_child_locked(page, a.id) : nullptr;
      const bool ok = c && (a.kind == PmActKind::Wait ? c->text.find(a.text) != std::string::npos
                                                      : c->kind == PmKind::Slider && c->arm >= a.n);
      if (ok || !why) return ok;
      if (!c)
        *why = "control " + std::to_string(a.id) + " does not exist; " + describe(act);
      else if (a.kind == PmActKind::Wait)
        *why = "control " + std::to_string(a.id) + " shows \"" + pm_c_escape(c->text) + "\"";
      else
        *why = "slider " + std::to_string(a.id) + " stands at " + std::to_string(c->arm);
      return false;
    }
    default:
      return true;
  }
}

void arm_message(const PmAction& a, const PmAction& next, ULONG template_id);

// The actions before `n` are done: from now on the player watches for what
// action n waits for.
void mark_done_locked(size_t n) {
  // The message hook may have done the actions up to its own already, while
  // the player still waited for the dialog before them: never step back.
  if (n < P->done) return;
  P->done = n;
  P->seen = false;
  const auto& acts = P->actions;
  if (n + 2 < acts.size() && acts[n].kind == PmActKind::Dialog && acts[n + 1].kind == PmActKind::Message)
    arm_message(acts[n + 1], acts[n + 2], acts[n].id);
}

[[noreturn]] void fail_wait(const PmAction& a, bool idle, const std::string& why) {
  char secs[32];
  snprintf(secs, sizeof secs, "%g", P->timeout.count() / 1000.0);
  std::string how = idle ? "the program waits for input" : std::string("not within ") + secs + " s";
  fail(a.line, std::string(verb(a.kind)) + ": " + why + " (" + how + ")");
}

// Waits for a window state (dialog, window, wait, slider): one that holds
// now, or that was reached since the previous action was done.
void perform_wait(PmLock& lk, const PmAction& a) {
  std::string why;
  bool idle;
  P->waiting_for_state = true;
  const bool reached = wait_for(lk, [&] { return P->seen || holds_locked(a, &why); }, &idle);
  P->waiting_for_state = false;
  if (!reached) fail_wait(a, idle, why);
}

void perform_box(PmLock& lk, const PmAction& a) {
  std::string why;
  bool idle;
  PmWindow* box = nullptr;
  auto cond = [&]() -> bool {
    box = pm_active_locked();
    if (!box || !box->is_msgbox) {
      why = "no message box; " + describe(box);
      return false;
    }
    if (a.has_text && box->box->text.find(a.text) == std::string::npos) {
      why = "the box says \"" + pm_c_escape(box->box->text) + "\"";
      return false;
    }
    return true;
  };
  if (!wait_for(lk, cond, &idle)) fail_wait(a, idle, why);
  PmWindow* b = pm_child_locked(box, pm_mbid_from_name(a.word));
  if (!b) fail(a.line, "box: the box \"" + pm_c_escape(box->box->text) + "\" has no " + a.word + " button");
  auto q = b->queue;
  post_locked(b, PMI_CLICK, 0, 0);
  mark_done_locked(P->current + 1);
  settle(lk, q);
}

void perform_input(PmLock& lk, const PmAction& a) {
  std::string why;
  bool idle, hard = false;
  Input in;
  auto cond = [&]() -> bool {
    PmWindow* frame = pm_action_def(a.kind).on_boxes ? pm_active_locked() : active_frame_locked();
    return prepare_locked(a, frame, &in, &why, &hard) || hard;
  };
  if (!wait_for(lk, cond, &idle) || hard) {
    if (hard) fail(a.line, std::string(verb(a.kind)) + ": " + why);
    fail_wait(a, idle, why);
  }
  mark_done_locked(P->current + 1);
  if (in.none) return;
  auto q = in.target->queue;
  if (a.kind == PmActKind::Text)
    pm_input_text_locked(in.target, a.text);
  else
    post_locked(in.target, in.msg, in.mp1, in.mp2);
  settle(lk, q);
}

// The message action counts from the moment the action before it was done,
// so that messages caused by that action at once are not missed.
void arm_message(const PmAction& a, const PmAction& next, ULONG template_id) {
  P->hook_template = template_id;
  P->hook_msg = a.id;
  P->hook_n = a.n;
  P->hook_count = 0;
  P->hook_action = &next;
  P->hook_done = false;
  P->armed = true;
}

// Waits until the dialog's thread has done the action after the message.
void perform_message(PmLock& lk, const PmAction& a, const PmAction& next) {
  if (P->hook_action != &next) arm_message(a, next, 0);
  // Done when the action after it is: the hook may arm the next message
  // action at once (after `dialog N`), so its own flags cannot tell.
  const size_t after = (size_t)(&next - P->actions.data()) + 1;
  bool idle;
  bool ok = wait_for(lk, [&] { return P->done >= after; }, &idle);
  if (!ok) {
    P->armed = false;
    char num[32];
    snprintf(num, sizeof num, "0x%lX", (unsigned long)a.id);
    fail_wait(a, idle, "message " + std::string(num) + " reached the active dialog " + std::to_string(P->hook_count) +
                           " of " + std::to_string(a.n) + " times");
  }
  if (!P->hook_error.empty()) fail(next.line, std::string(verb(next.kind)) + ": " + P->hook_error);
}

void play() {
  PmLock lk(pm().lock);
  auto& acts = P->actions;
  for (size_t i = 0; i < acts.size(); ++i) {
    if (i < P->done) continue;  // done by the message hook meanwhile
    P->current = i;
    const PmAction& a = acts[i];
    if (a.kind != PmActKind::Message && i + 2 < acts.size() && acts[i + 1].kind == PmActKind::Message &&
        P->hook_action != &acts[i + 2])
      arm_message(acts[i + 1], acts[i + 2], 0);
    switch (pm_action_def(a.kind).role) {
      case PmActRole::Wait:
        perform_wait(lk, a);
        mark_done_locked(i + 1);
        break;
      case PmActRole::Box:
        perform_box(lk, a);
        break;
      case PmActRole::Message:
        perform_message(lk, a, acts[i + 1]);
        P->current = ++i;
        if (P->done != i + 1) mark_done_locked(i + 1);
        break;
      case PmActRole::Input:
        perform_input(lk, a);
        break;
    }
  }
  P->finished = true;
  if (acts.empty()) return;
  // After the last line the program must end by itself.
  int last = acts.back().line;
  for (;;) {
    if (idle_locked()) fail(last, "the program waits for input after the last line");
    pm().changed.wait(lk);
  }
}

}  // namespace

// Runs on the dialog's thread after it handled a sent message.
void pm_after_sent(HWND hwnd, ULONG msg) {
  if (!P || !P->armed.load()) return;
  PmLock lk(pm().lock);
  if (!P->armed || P->hook_done || msg != P->hook_msg) return;
  // The dialog that handled it: one from the template named before, or the
  // page (which a box of another thread may cover).
  PmWindow* act = pm_find_locked(hwnd);
  if (!act || !act->is_dialog) return;
  if (P->hook_template ? act->template_id != P->hook_template : act != page_locked()) return;
  if (++P->hook_count < P->hook_n) return;
  P->armed = false;
  const PmAction& a = *P->hook_action;
  const size_t after = (size_t)(P->hook_action - P->actions.data()) + 1;
  Input in;
  std::string why;
  bool hard;
  if (prepare_locked(a, act, &in, &why, &hard)) {
    if (!in.none) {
      HWND target = in.target->hwnd;
      if (a.kind == PmActKind::Text) in.target->pending_text = a.text;
      if (in.msg == PMI_CLICK) in.mp1 = MPFROMLONG(1);  // deliver the command at once
      lk.unlock();
      WinSendMsg(target, in.msg, in.mp1, in.mp2);
      lk.lock();
    }
  } else {
    P->hook_error = why;
  }
  P->hook_done = true;
  mark_done_locked(after);  // may arm the next message action at once
  pm().changed.notify_all();
}

bool pm_player_needs_wake_locked() {
  if (!P || !P->waiting_for_state) return true;
  return P->seen || idle_locked();
}

void pm_player_shown_locked(PmWindow* w) {
  if (!P || P->done >= P->actions.size()) return;
  const PmAction& a = P->actions[P->done];
  if (a.kind == PmActKind::Dialog && w->is_dialog && w->template_id == a.id) P->seen = true;
  if (a.kind == PmActKind::Window && w->is_stdwindow && (!a.has_text || w->text == a.text)) P->seen = true;
}

void pm_player_changed_locked() {
  if (!P || P->seen || P->done >= P->actions.size()) return;
  const PmAction& a = P->actions[P->done];
  if (pm_action_def(a.kind).role == PmActRole::Wait && holds_locked(a, nullptr)) P->seen = true;
}

void pm_player_start(const char* path) {
  P = new Player;
  P->path = path;
  std::string error;
  const char* t = getenv("OS2_PM_TIMEOUT");
  if (!pm_load_script(path, &P->actions, &error) || (t && *t && !pm_parse_timeout(t, &P->timeout, &error))) {
    pm_exit_script_failed(error);
  }
  {
    PmLock lk(pm().lock);
    mark_done_locked(0);
  }
  // Detached and never joined: the player ends with the process.
  std::thread(play).detach();
}

void pm_player_at_exit() {
  if (!P) return;
  PmLock lk(pm().lock);
  if (P->finished || P->done >= P->actions.size()) return;
  // A waiting action whose state was reached is done, even when the player
  // had no time to note it before the program ended.
  size_t next = P->done;
  const PmAction& waiting = P->actions[next];
  if (pm_action_def(waiting.kind).role == PmActRole::Wait && (P->seen || holds_locked(waiting, nullptr))) ++next;
  if (next >= P->actions.size()) return;
  const PmAction& a = P->actions[next];
  lk.unlock();
  fail(a.line, std::string(verb(a.kind)) + ": the program ended before this action was done");
}
