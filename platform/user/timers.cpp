// timers.cpp - SetTimer and KillTimer over the owning thread's queue.
#include "platform/user/timers.h"

#include <atomic>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/clock_internal.h"
#include "platform/user/UserState.h"

namespace {

// The queue that holds the timers of `hwnd` (0: the calling thread's), or null.
std::shared_ptr<kvuser::MessageQueue> timerQueue(HWND hwnd) {
  if (hwnd == 0) return kvuser::currentQueue();
  std::shared_ptr<kvuser::MessageQueue> queue;
  // Copying the shared pointer keeps the queue alive after the callback, even if the window is
  // destroyed meanwhile.
  kvuser::withWindow(hwnd, [&](const kvuser::Window& w) { queue = w.queue; });
  return queue;
}

std::atomic<UINT_PTR> nextThreadTimerId{1};

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC proc) {
  const std::shared_ptr<kvuser::MessageQueue> queue = timerQueue(hwnd);
  if (!queue) return 0;
  // Without a window, the caller's id survives only when it names a running timer, which is then
  // restarted. Asking for id 7 with no such timer yields a fresh id, so callers must keep the
  // returned one.
  if (hwnd == 0 && (id == 0 || !queue->hasTimer(0, id))) id = nextThreadTimerId++;
  // Widens to 64 bits before multiplying, since a period in nanoseconds soon outgrows 32 bits. A
  // period of 5 counts as 10 ms.
  const int64_t periodNs = int64_t{periodMs < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : periodMs} * kvkernel::kNsPerMs;
  queue->setTimer(hwnd, id, periodNs, proc, kvkernel::waitClockNs());
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  const std::shared_ptr<kvuser::MessageQueue> queue = timerQueue(hwnd);
  if (!queue || !queue->killTimer(hwnd, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
