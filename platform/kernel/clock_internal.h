// clock_internal.h - the layer's clocks, for the platform areas (not product code).
//
// The real clocks read the operating system. The wait clock is the one that every wait, timer and
// Sleep of the layer runs on: monotonic, in nanoseconds, and running `scale` times faster than
// the real monotonic clock while a test has set a time scale (kvtest::setTimeScale).
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstdint>

namespace kvkernel {

inline constexpr int64_t kNever = INT64_MAX;  // a deadline that never comes
inline constexpr int64_t kNsPerMs = 1000000;

// CLOCK_MONOTONIC and CLOCK_REALTIME in nanoseconds.
int64_t monotonicNs();
int64_t realtimeNs();

// The wait clock's current reading.
int64_t waitClockNs();
// The wait-clock instant `ms` milliseconds from now; kNever for INFINITE (0xFFFFFFFF).
int64_t waitDeadlineAfterMs(uint32_t ms);
// Real nanoseconds until the wait clock reaches `deadline` (0 when it has passed).
int64_t realNsUntil(int64_t deadline);

// Blocks the calling thread for `ns` real nanoseconds (resumed after signals), or yields once.
void sleepRealNs(int64_t ns);
void yieldThread();

}  // namespace kvkernel
