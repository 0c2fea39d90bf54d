// SecondsPerCall.h - the time of one call of a function, for the baselines of the kernel benchmarks.
//
// Thread safety: calls `fn` on the calling thread only.
#pragma once

#include <chrono>
#include <functional>

namespace kvbench {

// Seconds per call of `fn`, over at least 50 ms of calls.
inline double SecondsPerCall(const std::function<void()>& fn) {
  using Clock = std::chrono::steady_clock;
  int calls = 0;
  const auto start = Clock::now();
  do {
    fn();
    ++calls;
  } while (Clock::now() - start < std::chrono::milliseconds(50));
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

}  // namespace kvbench
