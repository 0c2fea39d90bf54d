// dispatcher.cpp - the wait state machine behind WaitForSingleObject and WaitForMultipleObjects.
//
// One mutex guards the signal state of every waitable object. A wait that cannot complete at once
// enqueues a Waiter on each of its objects and sleeps on its own condition variable. A signalling
// thread completes the waits it can, in arrival order, acquiring the objects on the waiter's
// behalf, so an auto-reset object is consumed by exactly the waiter that it satisfied and no
// wake-up is lost. A waiter also wakes by itself at its time-out and when one of its objects is
// due to signal by itself (a timer), since timers expire lazily, when a wait looks at them.
#include <algorithm>
#include <array>
#include <condition_variable>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/clock_internal.h"
#include "platform/kernel/handles_internal.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread_internal.h"

namespace kvkernel {
namespace {

// A longer sleep is taken in steps, which keeps the condition variable's deadline arithmetic in range.
constexpr int64_t kLongestSleepNs = int64_t{24} * 3600 * 1000000000;

}  // namespace

struct Waiter {
  std::condition_variable wake;
  KernelObject* const* objects;
  DWORD count;
  bool all;
  DWORD result = WAIT_TIMEOUT;  // WAIT_OBJECT_0 + index once a signaller completed the wait
  bool done = false;
};

class Dispatcher {
 public:
  static DWORD wait(KernelObject* const* objects, DWORD count, bool all, DWORD timeoutMs) {
    const int64_t deadline = waitDeadlineAfterMs(timeoutMs);
    Waiter waiter{{}, objects, count, all};
    std::unique_lock lock(dispatcherMutex());
    if (trySatisfy(waiter, waitClockNs())) return waiter.result;
    if (timeoutMs == 0) return WAIT_TIMEOUT;
    enqueue(waiter);
    for (;;) {
      const int64_t wakeAt = std::min(deadline, nextSelfSignal(waiter));
      if (wakeAt == kNever)
        waiter.wake.wait(lock);
      else
        waiter.wake.wait_for(lock, std::chrono::nanoseconds(std::min(realNsUntil(wakeAt), kLongestSleepNs)));
      if (waiter.done) return waiter.result;
      const int64_t now = waitClockNs();
      if (trySatisfy(waiter, now) || now >= deadline) break;
    }
    dequeue(waiter);
    return waiter.result;
  }

  // With `reschedule`, the waiters left waiting wake to recompute their wake-up time.
  static void changed(KernelObject& object, bool reschedule) {
    const int64_t now = waitClockNs();
    for (size_t i = 0; i < object.waiters.size();) {
      Waiter& waiter = *object.waiters[i];
      if (trySatisfy(waiter, now)) {
        dequeue(waiter);  // removes it from object.waiters at i
        waiter.done = true;
        waiter.wake.notify_one();
      } else {
        if (reschedule) waiter.wake.notify_one();
        ++i;
      }
    }
  }

 private:
  // Completes the wait when its objects allow it at `now`, acquiring them. Every object is looked
  // at until the first signalled one (any) or all of them (all), so that each timer is brought up
  // to date.
  static bool trySatisfy(Waiter& waiter, int64_t now) {
    if (!waiter.all) {
      for (DWORD i = 0; i < waiter.count; ++i)
        if (waiter.objects[i]->signalled(now)) {
          waiter.objects[i]->acquire();
          waiter.result = WAIT_OBJECT_0 + i;
          return true;
        }
      return false;
    }
    bool every = true;
    for (DWORD i = 0; i < waiter.count; ++i) every = waiter.objects[i]->signalled(now) && every;
    if (!every) return false;
    for (DWORD i = 0; i < waiter.count; ++i) waiter.objects[i]->acquire();
    waiter.result = WAIT_OBJECT_0;
    return true;
  }

  static int64_t nextSelfSignal(const Waiter& waiter) {
    int64_t next = kNever;
    for (DWORD i = 0; i < waiter.count; ++i) next = std::min(next, waiter.objects[i]->selfSignalAt());
    return next;
  }

  // A handle given twice (possible in a wait for any) enqueues the waiter once.
  static bool seenBefore(const Waiter& waiter, DWORD i) {
    return std::find(waiter.objects, waiter.objects + i, waiter.objects[i]) != waiter.objects + i;
  }

  static void enqueue(Waiter& waiter) {
    for (DWORD i = 0; i < waiter.count; ++i)
      if (!seenBefore(waiter, i)) waiter.objects[i]->waiters.push_back(&waiter);
  }

  static void dequeue(Waiter& waiter) {
    for (DWORD i = 0; i < waiter.count; ++i) {
      auto& queue = waiter.objects[i]->waiters;
      const auto found = std::find(queue.begin(), queue.end(), &waiter);
      if (found != queue.end()) queue.erase(found);
    }
  }
};

std::mutex& dispatcherMutex() {
  static std::mutex mutex;
  return mutex;
}

void signalStateChanged(KernelObject& object) { Dispatcher::changed(object, false); }

void selfSignalTimeChanged(KernelObject& object) { Dispatcher::changed(object, true); }

namespace {

DWORD failWait(DWORD error) {
  SetLastError(error);
  return WAIT_FAILED;
}

// Holds the objects for the length of the wait, so that closing a handle does not end them.
DWORD waitForHandles(DWORD count, const HANDLE* handles, bool all, DWORD timeoutMs) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) return failWait(ERROR_INVALID_PARAMETER);
  std::array<ObjectRef, MAXIMUM_WAIT_OBJECTS> held;
  std::array<KernelObject*, MAXIMUM_WAIT_OBJECTS> objects;
  for (DWORD i = 0; i < count; ++i) {
    held[i] = objectOf(handles[i]);
    if (held[i] == nullptr || !held[i]->waitable()) return failWait(ERROR_INVALID_HANDLE);
    objects[i] = held[i].get();
    // Waiting for all of one object twice has no meaning.
    if (all && std::find(objects.begin(), objects.begin() + i, objects[i]) != objects.begin() + i)
      return failWait(ERROR_INVALID_PARAMETER);
  }
  parkIfSuspended();
  const DWORD result = Dispatcher::wait(objects.data(), count, all, timeoutMs);
  parkIfSuspended();
  return result;
}

}  // namespace
}  // namespace kvkernel

DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs) { return kvkernel::waitForHandles(1, &h, false, timeoutMs); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
  return kvkernel::waitForHandles(count, handles, waitAll != FALSE, timeoutMs);
}
