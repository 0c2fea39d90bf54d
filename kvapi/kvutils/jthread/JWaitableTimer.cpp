// JWaitableTimer.cpp - the waitable timer wrapper.
#include "kvapi/kvutils/jthread/JWaitableTimer.h"

#include "kvapi/kvutils/base/JError.h"

JWaitableTimer::JWaitableTimer(bool manualReset) {
  const HANDLE timer = CreateWaitableTimerA(nullptr, manualReset, nullptr);
  // Creation reports failure as null, not INVALID_HANDLE_VALUE. Storing the handle only after this
  // check keeps null away from the base destructor.
  if (timer == 0) throw new JSysError(GetLastError(), "CreateWaitableTimer", __FILE__, __LINE__);
  handle = timer;
}

void JWaitableTimer::setPeriod(int32_t milliseconds) { period = milliseconds; }

void JWaitableTimer::setPeriod(JTime duration) { period = static_cast<int32_t>(duration.toMilliseconds()); }

JTime JWaitableTimer::getPeriod() const { return JTime::fromMilliseconds(static_cast<uint32_t>(period)); }

// A negative due time is relative, in units of 100 ns: 1 second is 1000000 microseconds and
// becomes -10000000.
void JWaitableTimer::set(JTime due) { arm(-static_cast<LONGLONG>(due.value * 10), period); }

void JWaitableTimer::cancel() { CancelWaitableTimer(handle); }

void JWaitableTimer::fire() {
  cancel();
  // Due time 0 is an absolute time long past, so the timer signals at once. `period` is untouched
  // and serves the next set.
  arm(0, 0);
}

DWORD JWaitableTimer::cancelAndPoll() {
  // Cancelling does not clear a signal already given, hence the poll.
  cancel();
  return WaitForSingleObject(handle, 0);
}

void JWaitableTimer::arm(LONGLONG due100ns, int32_t periodMs) {
  LARGE_INTEGER due;
  due.QuadPart = due100ns;
  if (!SetWaitableTimer(handle, &due, periodMs, nullptr, nullptr, FALSE))
    throw new JSysError(GetLastError(), "SetWaitableTimer", __FILE__, __LINE__);
}
