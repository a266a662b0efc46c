// Anchor blocks, per-thread message queues and the delivery of messages:
// sent messages are handled by the target's thread while the sender waits,
// and every waiting thread handles what is sent to it meanwhile.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "pm_internal.h"

namespace {

thread_local std::shared_ptr<PmQueue> tl_queue;
thread_local ULONG tl_error = 0;

// A thread that ends without destroying its queue (or ends the process)
// leaves it behind: its windows vanish without further messages, senders
// waiting on it are released with 0, and the player no longer counts it.
// No window procedure runs here, since the process may be ending.
void abandon_queue(std::shared_ptr<PmQueue> q) {
  PmLock lk(pm().lock);
  q->destroyed = true;
  q->posted.clear();
  for (PmSent* s : q->sent) {
    s->done = true;
    if (s->sender)
      pm_wake_locked(s->sender.get());
    else
      s->waiter_cv->notify_all();
  }
  q->sent.clear();
  for (auto it = pm().windows.begin(); it != pm().windows.end();) {
    if (it->second->queue == q)
      it = pm().windows.erase(it);
    else
      ++it;
  }
  auto& z = pm().zorder;
  z.erase(std::remove_if(z.begin(), z.end(), [](HWND h) { return !pm_find_locked(h); }), z.end());
  pm().queues.erase(q->hmq);
  pm_changed_locked(nullptr);
}

struct QueueReaper {
  ~QueueReaper() {
    if (tl_queue) abandon_queue(tl_queue);
    tl_queue.reset();
  }
};
thread_local QueueReaper tl_reaper;

bool msg_matches(const QMSG& m, HWND filter, ULONG first, ULONG last) {
  if (filter && m.hwnd != filter) return false;
  if (first == 0 && last == 0) return true;
  if (first <= last) return m.msg >= first && m.msg <= last;
  return m.msg >= first || m.msg <= last;  // an inverted range excludes the middle
}

}  // namespace

PmGlobals& pm() {
  // Never destroyed: threads may still use it while the process exits.
  static PmGlobals* g = new PmGlobals;
  return *g;
}

pid_t pm_gettid() { return (pid_t)syscall(SYS_gettid); }

void pm_set_error(ULONG code) { tl_error = code; }

std::shared_ptr<PmQueue> pm_current_queue_locked() { return tl_queue; }

void pm_changed_locked(PmWindow* w) {
  if (w) ++w->version;
  ++pm().serial;
  pm_player_changed_locked();
  if (pm_player_needs_wake_locked()) pm().changed.notify_all();
  if (pm().fltk) pm_fltk_awake();
}

void pm_wake_locked(PmQueue* q) {
  // The thread has something to do from now on, even before it runs.
  q->waiting = false;
  q->cv.notify_all();
  if (q->is_main && pm().fltk) pm_fltk_awake();
  if (pm_player_needs_wake_locked()) pm().changed.notify_all();
}

// pm_wake_locked for a hand-over of a sent message: the condition variable
// is signalled with the lock let go, since a thread woken while the lock is
// held finds it taken and goes to sleep on it again at once (two more
// thread switches for every message sent to another thread).
static void hand_over_locked(PmLock& lk, const std::shared_ptr<PmQueue>& q) {
  q->waiting = false;
  if (q->is_main && pm().fltk) pm_fltk_awake();
  if (pm_player_needs_wake_locked()) pm().changed.notify_all();
  lk.unlock();
  q->cv.notify_all();
  lk.lock();
}

void pm_wait_locked(PmLock& lk, PmQueue* q) {
  q->waiting = true;
  if (pm_player_needs_wake_locked()) pm().changed.notify_all();
  if (q->is_main && pm().fltk) {
    lk.unlock();
    pm_fltk_wait();
    lk.lock();
  } else {
    q->cv.wait(lk);
  }
  q->waiting = false;
}

MRESULT pm_call_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc;
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_window_locked(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, mp1, mp2) : 0;
}

bool pm_process_sent_locked(PmLock& lk, PmQueue* q) {
  bool any = false;
  while (!q->sent.empty()) {
    PmSent* s = q->sent.front();
    q->sent.pop_front();
    any = true;
    lk.unlock();
    MRESULT r = pm_call_proc(s->hwnd, s->msg, s->mp1, s->mp2);
    pm_after_sent(s->hwnd, s->msg);
    lk.lock();
    s->result = r;
    s->done = true;
    if (s->sender) {
      // s lives on the sender's stack: once the lock is let go it may be gone.
      const std::shared_ptr<PmQueue> sender = s->sender;
      hand_over_locked(lk, sender);
    } else {
      s->waiter_cv->notify_all();
    }
  }
  return any;
}

HAB WinInitialize(ULONG) {
  pm_start_session();
  return (HAB)pm_gettid();
}

BOOL WinTerminate(HAB) { return TRUE; }

ERRORID WinGetLastError(HAB) {
  ULONG e = tl_error;
  tl_error = 0;
  return e ? MAKEERRORID(SEVERITY_ERROR, e) : 0;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
  pm_start_session();
  PmLock lk(pm().lock);
  if (tl_queue) {
    pm_set_error(PMERR_MSG_QUEUE_ALREADY_EXISTS);
    return 0;
  }
  auto q = std::make_shared<PmQueue>();
  q->hmq = pm().next_hmq++;
  q->hab = hab;
  q->tid = pm_gettid();
  q->is_main = (q->tid == getpid());
  pm().queues[q->hmq] = q;
  tl_queue = q;
  (void)tl_reaper;  // its destructor runs at thread end
  if (tl_counted_start) {
    tl_counted_start = false;
    --pm().starting_threads;
  }
  bool start_fltk = q->is_main && pm().fltk;
  lk.unlock();
  if (start_fltk) pm_fltk_start();
  return q->hmq;
}

// Destroys the windows of a queue's thread: the thread is leaving PM.
static void destroy_windows_of(PmQueue* q) {
  std::vector<HWND> mine;
  {
    PmLock lk(pm().lock);
    for (auto& [h, w] : pm().windows)
      if (w->queue.get() == q && (w->parent == HWND_DESKTOP || !pm_find_locked(w->parent))) mine.push_back(h);
  }
  for (HWND h : mine) WinDestroyWindow(h);
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  std::shared_ptr<PmQueue> q;
  {
    PmLock lk(pm().lock);
    if (!tl_queue || tl_queue->hmq != hmq) {
      pm_set_error(PMERR_INVALID_HMQ);
      return FALSE;
    }
    q = tl_queue;
  }
  destroy_windows_of(q.get());
  PmLock lk(pm().lock);
  pm_process_sent_locked(lk, q.get());  // release anyone still waiting on us
  q->destroyed = true;
  q->posted.clear();
  pm().queues.erase(hmq);
  tl_queue.reset();
  // A thread of _beginthread goes on after leaving PM (it may still send):
  // busy again until it ends, so the player never takes its last steps for
  // a program waiting for the person.
  if (tl_started_thread && !tl_counted_start) {
    tl_counted_start = true;
    ++pm().starting_threads;
  }
  pm_changed_locked(nullptr);
  return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PmLock lk(pm().lock);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return 0;
  std::shared_ptr<PmQueue> target = w->queue;
  std::shared_ptr<PmQueue> me = tl_queue;
  if (!target || target->tid == pm_gettid()) {
    lk.unlock();
    return pm_call_proc(hwnd, msg, mp1, mp2);
  }
  if (target->destroyed) {
    pm_set_error(PMERR_INVALID_HWND);
    return 0;
  }
  std::condition_variable local_cv;
  PmSent s{hwnd, msg, mp1, mp2, 0, false, me, &local_cv};
  target->sent.push_back(&s);
  hand_over_locked(lk, target);
  while (!s.done) {
    if (me) {
      if (pm_process_sent_locked(lk, me.get())) continue;
      pm_wait_locked(lk, me.get());
    } else {
      local_cv.wait(lk);
    }
  }
  return s.result;
}

static BOOL post_to(PmQueue* q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!q || q->destroyed) {
    pm_set_error(PMERR_INVALID_HMQ);
    return FALSE;
  }
  QMSG m{};
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  q->posted.push_back(m);
  pm_wake_locked(q);
  return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PmLock lk(pm().lock);
  if (hwnd == NULLHANDLE) return post_to(tl_queue.get(), 0, msg, mp1, mp2);
  PmWindow* w = pm_window_locked(hwnd);
  if (!w) return FALSE;
  return post_to(w->queue.get(), hwnd, msg, mp1, mp2);
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PmLock lk(pm().lock);
  auto it = pm().queues.find(hmq);
  if (it == pm().queues.end()) {
    pm_set_error(PMERR_INVALID_HMQ);
    return FALSE;
  }
  return post_to(it->second.get(), 0, msg, mp1, mp2);
}

static bool take_posted_locked(PmQueue* q, PQMSG out, HWND filter, ULONG first, ULONG last, bool remove) {
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    if (!msg_matches(*it, filter, first, last)) continue;
    *out = *it;
    if (remove) q->posted.erase(it);
    return true;
  }
  return false;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
  PmLock lk(pm().lock);
  std::shared_ptr<PmQueue> q = tl_queue;
  if (!q || !pqmsg) {
    pm_set_error(q ? PMERR_INVALID_PARAMETER : PMERR_NO_MSG_QUEUE);
    if (pqmsg) *pqmsg = QMSG{};
    return FALSE;
  }
  for (;;) {
    // Sent messages come before posted ones.
    if (pm_process_sent_locked(lk, q.get())) continue;
    if (take_posted_locked(q.get(), pqmsg, hwndFilter, first, last, true)) {
      pm_changed_locked(nullptr);
      return pqmsg->msg != WM_QUIT;
    }
    pm_wait_locked(lk, q.get());
  }
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
  PmLock lk(pm().lock);
  std::shared_ptr<PmQueue> q = tl_queue;
  if (!q || !pqmsg) {
    pm_set_error(q ? PMERR_INVALID_PARAMETER : PMERR_NO_MSG_QUEUE);
    return FALSE;
  }
  pm_process_sent_locked(lk, q.get());
  return take_posted_locked(q.get(), pqmsg, hwndFilter, first, last, (fl & PM_REMOVE) != 0);
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
  if (!pqmsg || pqmsg->hwnd == NULLHANDLE) return 0;
  return pm_call_proc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}
