// systime_posix.cpp - clock_gettime, nanosleep and sched_yield.
#include <cerrno>
#include <ctime>

#include <sched.h>

#include "platform/kernel/clock_internal.h"

namespace kvkernel {
namespace {

int64_t readClock(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  // Seconds are widened to 64 bits before the multiplication, which would overflow a 32-bit
  // time_t.
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

int64_t monotonicNs() { return readClock(CLOCK_MONOTONIC); }

int64_t realtimeNs() { return readClock(CLOCK_REALTIME); }

void sleepRealNs(int64_t ns) {
  timespec rest{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  // An interrupted nanosleep stores the unslept time in `rest`, so the next round sleeps only the
  // remainder; any other error ends the loop.
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void yieldThread() { sched_yield(); }

}  // namespace kvkernel
