/*
 * Compares the simulated Windows clocks with std::chrono: file time with the system clock, the
 * counters and Sleep with the steady clock. Lower bounds are tight because no interval may come
 * out short, while upper bounds are generous because a busy machine can stretch one.
 */
#include "platform/kernel/systime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "tests/support/KernelTest.h"

namespace {

using Clock = std::chrono::steady_clock;

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
int64_t fileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

int64_t millisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(SystemTime, CountsHundredNanosecondsSince1601) {
  const int64_t unix100ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() /
      100;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // Subtracts the 100 ns units between 1601 and 1970, which brings both values to the Unix epoch.
  const int64_t since1970 = fileTimeValue(now) - 116444736000000000LL;
  EXPECT_NEAR(static_cast<double>(unix100ns), static_cast<double>(since1970), 10000.0);  // 1 ms
}

TEST(PerformanceCounter, IsMonotonicAtItsFrequency) {
  LARGE_INTEGER frequency, first, second;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  // Read before the loop's start time, so the counter's interval encloses the full 2 ms.
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(2)) {
  }
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  EXPECT_GE(static_cast<double>(second.QuadPart - first.QuadPart) / static_cast<double>(frequency.QuadPart), 0.002);
}

TEST(TickCount, CountsMilliseconds) {
  const DWORD first = GetTickCount();
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(5)) {
  }
  // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFFE to 3 gives 5.
  const DWORD elapsed = GetTickCount() - first;
  EXPECT_GE(elapsed, 4u);
  EXPECT_LT(elapsed, 1000u);
}

class SleepTest : public KernelTest {};

TEST_F(SleepTest, LastsAtLeastTheTimeAndRunsOnTheScaledClock) {
  auto start = Clock::now();
  Sleep(20);
  EXPECT_GE(millisecondsSince(start), 20);

  // At a scale of 100, Sleep(2000) lasts about 20 real milliseconds.
  kvtest::setTimeScale(100);
  start = Clock::now();
  Sleep(2000);
  const int64_t elapsed = millisecondsSince(start);
  EXPECT_GE(elapsed, 20);
  EXPECT_LT(elapsed, 1000);
  Sleep(0);
}

}  // namespace
