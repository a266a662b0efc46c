// Queues: DosCreateQueue, DosOpenQueue, DosWriteQueue, DosReadQueue,
// DosQueryQueue, DosCloseQueue. Names are private to the process.
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>

#include "cp_internal.h"

namespace os2cp {
namespace {

// One queued write. The data pointer is stored as given and handed back unchanged by DosReadQueue;
// cb is only carried along.
struct Element {
  PID pid;
  ULONG request;
  ULONG cb;
  PVOID data;
  BYTE priority;
  bool layer_data;  // a termination notice's data, released if never read
};

// Shared through shared_ptr by the owner's handle, every client handle and any holder of
// queue_find's result; closed tells holders that outlive the owner's close that the queue has
// ended.
struct Queue {
  std::string key;  // upper-case name
  ULONG order;      // QUE_FIFO, QUE_LIFO or QUE_PRIORITY
  std::deque<Element> elements;
  bool closed = false;
};

// One mutex guards every queue, handle and name. changed is notified for all queues at once on
// each write, post and owner close, so a waiter must re-check its own queue.
struct QueueTable {
  std::mutex lock;
  std::condition_variable changed;
  std::map<HQUEUE, std::shared_ptr<Queue>> handles;
  // A name is taken while it has an entry here, and only the handle stored here may read the
  // queue.
  std::map<std::string, HQUEUE> owners;  // name -> owning handle
  HQUEUE next = 1;
};

QueueTable& queues() {
  static QueueTable& t = *new QueueTable;  // session waiters may still post during exit()
  return t;
}

// Names compare without case and with either slash: "/queues/a" becomes "\QUEUES\A".
std::string queue_key(const std::string& name) {
  std::string k;
  for (char c : name) k += c == '/' ? '\\' : (char)std::toupper((unsigned char)c);
  return k;
}

bool valid_name(const std::string& key) {
  return key.size() > 8 && key.rfind("\\QUEUES\\", 0) == 0 && key.size() < CCHMAXPATH;
}

// Skips 0 and any number still in the table, so a live handle is never handed out twice.
HQUEUE new_handle_locked(QueueTable& t, std::shared_ptr<Queue> q) {
  while (t.handles.count(t.next) || t.next == 0) ++t.next;
  HQUEUE h = t.next++;
  t.handles[h] = std::move(q);
  return h;
}

// Priority order keeps the highest priority first and inserts after every element of equal or
// higher priority, so equal priorities stay first in, first out: [9,5,5] plus 7 gives [9,7,5,5],
// and plus 5 gives [9,5,5,5].
void push_locked(Queue& q, const Element& e) {
  if (q.order == QUE_LIFO) {
    q.elements.push_front(e);
  } else if (q.order == QUE_PRIORITY) {
    auto it = q.elements.begin();
    while (it != q.elements.end() && it->priority >= e.priority) ++it;
    q.elements.insert(it, e);
  } else {
    q.elements.push_back(e);
  }
}

}  // namespace

// Null when no queue has that name. The result keeps the queue alive after its owner closes it,
// and queue_post then reports the close.
std::shared_ptr<void> queue_find(const std::string& name) {
  QueueTable& t = queues();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.owners.find(queue_key(name));
  if (it == t.owners.end()) return nullptr;
  return t.handles[it->second];
}

// Posts at priority 0 and marks the data as the layer's own. Returns false when the queue has been
// closed, which leaves the data to the caller.
bool queue_post(const std::shared_ptr<void>& queue, PID pid, ULONG request, ULONG cb, PVOID data) {
  QueueTable& t = queues();
  std::lock_guard<std::mutex> g(t.lock);
  Queue* q = static_cast<Queue*>(queue.get());
  if (!q || q->closed) return false;
  push_locked(*q, Element{pid, request, cb, data, 0, true});
  t.changed.notify_all();
  return true;
}

}  // namespace os2cp

using namespace os2cp;

APIRET DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ pszName) {
  if (!phq || !pszName) return ERROR_INVALID_PARAMETER;
  // The low two bits choose the order, and 3 is not an order. The only other bit accepted is
  // QUE_CONVERT_ADDRESS, which is otherwise ignored: 0x6 gives a priority queue.
  ULONG order = priority & 3;
  if (order > QUE_PRIORITY || (priority & ~(ULONG)(3 | QUE_CONVERT_ADDRESS))) return ERROR_QUE_INVALID_PRIORITY;
  std::string key = queue_key(pszName);
  if (!valid_name(key)) return ERROR_QUE_INVALID_NAME;
  QueueTable& t = queues();
  std::lock_guard<std::mutex> g(t.lock);
  if (t.owners.count(key)) return ERROR_QUE_DUPLICATE;
  auto q = std::make_shared<Queue>();
  q->key = key;
  q->order = order;
  HQUEUE h = new_handle_locked(t, q);
  t.owners[key] = h;
  *phq = h;
  return NO_ERROR;
}

APIRET DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ pszName) {
  if (!ppid || !phq || !pszName) return ERROR_INVALID_PARAMETER;
  std::string key = queue_key(pszName);
  if (!valid_name(key)) return ERROR_QUE_INVALID_NAME;
  QueueTable& t = queues();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.owners.find(key);
  if (it == t.owners.end()) return ERROR_QUE_NAME_NOT_EXIST;
  // A client handle shares the queue; only the owner's handle reads it.
  *phq = new_handle_locked(t, t.handles[it->second]);
  *ppid = (PID)getpid();
  return NO_ERROR;
}

APIRET DosWriteQueue(HQUEUE hq, ULONG request, ULONG cbData, PVOID pbData, ULONG priority) {
  // Priorities run from 0 to 15. Any handle to an open queue may write, the owner's or a client's.
  if (priority > 15) return ERROR_QUE_INVALID_PRIORITY;
  QueueTable& t = queues();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(hq);
  if (it == t.handles.end() || it->second->closed) return ERROR_QUE_INVALID_HANDLE;
  push_locked(*it->second, Element{(PID)getpid(), request, cbData, pbData, (BYTE)priority, false});
  t.changed.notify_all();
  return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG element,
                    BOOL32 wait, PBYTE ppriority, HEV hsem) {
  if (!pRequest || !pcbData || !ppbuf) return ERROR_INVALID_PARAMETER;
  if (wait != DCWW_WAIT && wait != DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
  QueueTable& t = queues();
  std::unique_lock<std::mutex> g(t.lock);
  auto it = t.handles.find(hq);
  if (it == t.handles.end()) return ERROR_QUE_INVALID_HANDLE;
  std::shared_ptr<Queue> q = it->second;
  auto owner = t.owners.find(q->key);
  if (owner == t.owners.end() || owner->second != hq) return ERROR_QUE_PROC_NOT_OWNED;
  if (element != 0) return ERROR_QUE_ELEMENT_NOT_EXIST;  // only the first element is read here
  // This is a loop because changed wakes readers of every queue and wakeups can be spurious. An
  // owner close also ends the wait.
  while (q->elements.empty() && !q->closed) {
    if (wait == DCWW_NOWAIT) return ERROR_QUE_EMPTY;
    t.changed.wait(g);
  }
  if (q->closed) return ERROR_QUE_INVALID_HANDLE;  // closed while we waited
  Element e = q->elements.front();
  q->elements.pop_front();
  pRequest->pid = e.pid;
  pRequest->ulData = e.request;
  *pcbData = e.cb;
  *ppbuf = e.data;
  if (ppriority) *ppriority = e.priority;
  (void)hsem;
  return NO_ERROR;
}

APIRET DosQueryQueue(HQUEUE hq, PULONG pcbEntries) {
  if (!pcbEntries) return ERROR_INVALID_PARAMETER;
  QueueTable& t = queues();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(hq);
  if (it == t.handles.end() || it->second->closed) return ERROR_QUE_INVALID_HANDLE;
  *pcbEntries = (ULONG)it->second->elements.size();
  return NO_ERROR;
}

APIRET DosCloseQueue(HQUEUE hq) {
  QueueTable& t = queues();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(hq);
  if (it == t.handles.end()) return ERROR_QUE_INVALID_HANDLE;
  std::shared_ptr<Queue> q = it->second;
  t.handles.erase(it);
  auto owner = t.owners.find(q->key);
  if (owner != t.owners.end() && owner->second == hq) {
    // The owner's close ends the queue for every handle.
    t.owners.erase(owner);
    q->closed = true;
    // Unread termination notices belong to the layer and are freed here; data written by
    // DosWriteQueue stays the writer's.
    for (const Element& e : q->elements)
      if (e.layer_data) DosFreeMem(e.data);
    q->elements.clear();
    // Client handles to this queue become invalid too. Waiters woken below find the queue closed.
    for (auto h = t.handles.begin(); h != t.handles.end();)
      h = h->second == q ? t.handles.erase(h) : std::next(h);
    t.changed.notify_all();
  }
  return NO_ERROR;
}
