/*
 * Checks window timers and thread timers through the messages and callbacks they produce while the
 * test pumps its queue. Window timers are observed as recorded WM_TIMER messages, thread timers
 * through a counter that their callback raises. Each test sets the time scale before it starts a
 * timer.
 */
#include "platform/user/timers.h"

#include <gtest/gtest.h>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/clock_internal.h"
#include "tests/platform/user/UserTest.h"

namespace {

using TimerTest = UserTest;

TEST_F(TimerTest, TicksAtThePeriodUntilKilled) {
  kvtest::setTimeScale(10);
  const HWND hwnd = makeWindow(HWND_MESSAGE);
  EXPECT_EQ(1u, SetTimer(hwnd, 1, 100, nullptr));
  // The result is the timer's id, so 0 here doesn't mean failure; the later KillTimer proves that
  // the timer exists.
  EXPECT_EQ(0u, SetTimer(hwnd, 0, 100, nullptr)) << "timer 0 is a timer too";
  clearReceived();
  const int64_t start = kvkernel::waitClockNs();
  ASSERT_TRUE(kvtest::pumpMessagesUntil([&] { return received({WM_TIMER}).size() >= 10; }, 10000));
  const double elapsedMs = static_cast<double>(kvkernel::waitClockNs() - start) / 1e6;
  const std::vector<Received> ticks = received({WM_TIMER});
  // Two timers give two ticks a period, so ten ticks need 5 * 100 ms; 450 leaves 50 ms of slack.
  EXPECT_GE(elapsedMs, 450) << "10 ticks of two 100 ms timers take at least 5 periods";
  EXPECT_LT(elapsedMs, 4000) << "the timers keep their period";
  for (const Received& tick : ticks) {
    EXPECT_EQ(hwnd, tick.hwnd);
    EXPECT_LE(tick.wParam, 1u);
  }
  EXPECT_EQ(TRUE, KillTimer(hwnd, 1));
  EXPECT_EQ(TRUE, KillTimer(hwnd, 0));
  EXPECT_EQ(FALSE, KillTimer(hwnd, 1));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  clearReceived();
  // The predicate never holds, so pumping lasts the full 300 ms, three periods in which a
  // surviving timer would show.
  kvtest::pumpMessagesUntil([] { return false; }, 300);
  EXPECT_TRUE(received({WM_TIMER}).empty());
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
}

TEST_F(TimerTest, MissedTicksGiveOneMessage) {
  kvtest::setTimeScale(20);
  const HWND hwnd = makeWindow(HWND_MESSAGE);
  SetTimer(hwnd, 5, 100, nullptr);
  Sleep(1000);  // ten periods without looking at the queue
  MSG msg{};
  EXPECT_EQ(TRUE, PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(WM_TIMER, msg.message);
  EXPECT_EQ(5u, msg.wParam);
  EXPECT_EQ(FALSE, PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
  EXPECT_EQ(0u, SetTimer(hwnd, 5, 100, nullptr)) << "the window's timers went with it";
}

// A global, because the callback is a plain function pointer and can't capture a local.
int threadTimerCalls = 0;
void countTick(HWND, UINT, UINT_PTR, DWORD) { ++threadTimerCalls; }

TEST_F(TimerTest, ThreadTimersGetTheirOwnIdsAndProcedures) {
  kvtest::setTimeScale(20);
  threadTimerCalls = 0;
  const UINT_PTR first = SetTimer(0, 0, 50, countTick);
  const UINT_PTR second = SetTimer(0, 0, 50, countTick);
  EXPECT_NE(0u, first);
  EXPECT_NE(first, second);
  EXPECT_TRUE(kvtest::pumpMessagesUntil([] { return threadTimerCalls >= 4; }, 5000));
  EXPECT_EQ(TRUE, KillTimer(0, first));
  EXPECT_EQ(TRUE, KillTimer(0, second));
}

}  // namespace
