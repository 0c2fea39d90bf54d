/*
 * Checks waitable timers: periodic ticks, both reset modes, cancelling, re-arming under a blocked
 * waiter, absolute due times and refused calls. arm sets a timer, a wait on its handle observes
 * the signal, and waitClockMs before and after gives the elapsed time. Limits are in wait-clock
 * milliseconds, the unit of that function, and not in wall time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/clock_internal.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/systime.h"
#include "tests/support/KernelTest.h"

namespace {

constexpr DWORD kBound = 10000;  // wait-clock milliseconds; reaching it means the test failed
constexpr LONGLONG kMs = 10000;  // 100-ns units per millisecond
constexpr LONGLONG kHour = 3600 * 1000 * kMs;

using TimerTest = KernelTest;

// due is in 100-ns units but the period is in milliseconds. A negative due counts from now, so
// -1000 * kMs is one second ahead; 0 is due at once and a positive value is a file time.
BOOL arm(HANDLE timer, LONGLONG due, LONG periodMs = 0) {
  LARGE_INTEGER dueTime;
  dueTime.QuadPart = due;
  return SetWaitableTimer(timer, &dueTime, periodMs, nullptr, nullptr, FALSE);
}

int64_t waitClockMs() { return kvkernel::waitClockNs() / kvkernel::kNsPerMs; }

TEST_F(TimerTest, PeriodicTimerTicksAtItsDueTimeThenEveryPeriod) {
  kvtest::setTimeScale(10);
  OwnedHandle timer(CreateWaitableTimerA(nullptr, FALSE, nullptr));
  const int64_t armed = waitClockMs();
  ASSERT_TRUE(arm(timer, -1000 * kMs, 1000));
  // Measures from the arming and not from the previous tick, so lateness that adds up would show
  // by the third tick.
  auto nextTickAt = [&] {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer, kBound));
    return waitClockMs() - armed;
  };
  for (int64_t tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    const int64_t at = nextTickAt();
    EXPECT_GE(at, tick * 1000);
    EXPECT_LT(at, tick * 1000 + 500);
  }
  // A waiter that comes late finds the missed tick pending, and the schedule keeps its phase.
  Sleep(1500);
  // The third tick came near 3000 and the sleep ends near 4500, so the tick of 4000 is already
  // pending and the wait returns at once.
  EXPECT_LT(nextTickAt(), 4700);
  // The next tick belongs to the original schedule, at 5000. A period restarted by the late wait
  // would end near 5500 and break the upper limit.
  const int64_t at = nextTickAt();
  EXPECT_GE(at, 5000);
  EXPECT_LT(at, 5500);

  ASSERT_TRUE(CancelWaitableTimer(timer));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(timer, 1500)) << "cancel stops the ticks";
}

TEST_F(TimerTest, ManualResetTimerStaysSignalledAndRearmingClearsIt) {
  OwnedHandle timer(CreateWaitableTimerA(nullptr, TRUE, nullptr));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(timer, 0)) << "a new timer is not signalled";
  ASSERT_TRUE(arm(timer, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer, 0));
  // Waiting does not clear a manual-reset timer; arming it again does, even though the new due
  // time is an hour away.
  ASSERT_TRUE(arm(timer, -kHour));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(timer, 0));
}

TEST_F(TimerTest, CancelKeepsAPendingSignalForOnePoll) {
  kvtest::setTimeScale(10);
  const struct {
    const char* what;
    LONGLONG due;
    DWORD sleepBeforeCancelMs;
    DWORD firstPoll;
  } cases[] = {
      {"due at once", 0, 0, WAIT_OBJECT_0},
      {"expired while nobody looked", -100 * kMs, 200, WAIT_OBJECT_0},
      {"not yet due", -kHour, 0, WAIT_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedHandle timer(CreateWaitableTimerA(nullptr, FALSE, nullptr));
    // In the second case ticks fall due at 100 and 150 ms before the cancel at about 200, yet only
    // one signal is pending: the first poll takes it and the next times out.
    ASSERT_TRUE(arm(timer, c.due, 50));
    Sleep(c.sleepBeforeCancelMs);
    ASSERT_TRUE(CancelWaitableTimer(timer));
    EXPECT_EQ(c.firstPoll, WaitForSingleObject(timer, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(timer, 200)) << "consumed, and no tick after the cancel";
  }
}

// JWaitableTimer::fire (cancel, then due 0) and any re-arm to an earlier time reach a waiter
// that is already blocked until the old due time.
TEST_F(TimerTest, RearmingEarlierWakesABlockedWaiter) {
  for (const LONGLONG due : {LONGLONG{0}, -100 * kMs}) {
    SCOPED_TRACE(due);
    OwnedHandle timer(CreateWaitableTimerA(nullptr, FALSE, nullptr)), stop(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    OwnedHandle started(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // An hour is far beyond kBound, so only the new arming can wake the waiter in time.
    ASSERT_TRUE(arm(timer, -kHour, 1000));
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] {
      SetEvent(started);
      // stop is never set; it takes index 0 so that the timer's wake-up is told apart as index 1.
      const HANDLE handles[2] = {stop, timer};
      result = WaitForMultipleObjects(2, handles, FALSE, kBound);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, kBound));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // lets the waiter block (either order is valid)
    const int64_t rearmed = waitClockMs();
    ASSERT_TRUE(CancelWaitableTimer(timer));
    ASSERT_TRUE(arm(timer, due));
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0 + 1, result.load());
    const int64_t woke = waitClockMs() - rearmed;
    // Turns the relative due time back into milliseconds: -100 * kMs gives 100, and 0 gives 0.
    EXPECT_GE(woke, -due / kMs);
    EXPECT_LT(woke, 2000);
  }
}

TEST_F(TimerTest, AbsoluteDueTimeIsAFileTime) {
  kvtest::setTimeScale(10);
  OwnedHandle timer(CreateWaitableTimerA(nullptr, FALSE, nullptr));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The high half is widened to 64 bits before the shift; shifting a 32-bit value by 32 is
  // undefined.
  const LONGLONG current = static_cast<LONGLONG>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);

  ASSERT_TRUE(arm(timer, current - kHour));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer, 0)) << "a due time in the past signals at once";

  const int64_t armed = waitClockMs();
  ASSERT_TRUE(arm(timer, current + 500 * kMs));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer, kBound));
  // The due time counts from the earlier clock reading, so slightly less than 500 ms remains at
  // the arming; 400 allows for that.
  EXPECT_GE(waitClockMs() - armed, 400);
}

TEST_F(TimerTest, RejectsCompletionRoutinesAndOtherObjects) {
  OwnedHandle timer(CreateWaitableTimerA(nullptr, FALSE, nullptr)), event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  LARGE_INTEGER due;
  due.QuadPart = 0;
  const PTIMERAPCROUTINE routine = [](LPVOID, DWORD, DWORD) {};
  EXPECT_FALSE(SetWaitableTimer(timer, &due, 0, routine, nullptr, FALSE));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  // Both directions are tried: an event cannot be armed, and a timer cannot be set like an event.
  EXPECT_FALSE(arm(event, 0));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_FALSE(SetEvent(timer));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

}  // namespace
