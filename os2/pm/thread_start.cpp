// The run-time library's thread start. Threads started here count as busy
// for the response-file player while they have no message queue (before
// they create it, and after they destroy it until they end), so that a run
// is never judged idle while such a thread still runs.
#include <limits.h>
#include <pthread.h>

#include <algorithm>

#include "pm_internal.h"

thread_local bool tl_counted_start = false;
thread_local bool tl_started_thread = false;

namespace {

struct StartArgs {
  void (*start)(void*);
  void* arg;
};

// The sanitizers need far more stack than the 32 KiB the installer asks
// for; under them threads keep the default size.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void* trampoline(void* p) {
  StartArgs a = *static_cast<StartArgs*>(p);
  delete static_cast<StartArgs*>(p);
  tl_started_thread = true;
  tl_counted_start = true;
  a.start(a.arg);
  if (tl_counted_start) {
    PmLock lk(pm().lock);
    tl_counted_start = false;
    --pm().starting_threads;
    pm_changed_locked(nullptr);
  }
  return nullptr;
}

}  // namespace

int _beginthread(void (*start)(void*), void*, unsigned stack_size, void* arg) {
  if (!start) return -1;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (!kSanitized && stack_size) pthread_attr_setstacksize(&attr, std::max<size_t>(stack_size, PTHREAD_STACK_MIN));
  {
    PmLock lk(pm().lock);
    ++pm().starting_threads;
  }
  static int next_id = 2;
  auto* args = new StartArgs{start, arg};
  pthread_t t;
  int rc = pthread_create(&t, &attr, trampoline, args);
  pthread_attr_destroy(&attr);
  PmLock lk(pm().lock);
  if (rc != 0) {
    delete args;
    --pm().starting_threads;
    return -1;
  }
  return next_id++;
}
