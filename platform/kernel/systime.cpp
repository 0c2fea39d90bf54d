// systime.cpp - the system time, the performance counter, Sleep and the scaled wait clock.
#include "platform/kernel/systime.h"

#include <mutex>

#include "platform/kernel/clock_internal.h"
#include "platform/kernel/test_hooks.h"
#include "platform/kernel/thread_internal.h"

namespace kvkernel {
namespace {

// 1601-01-01 to 1970-01-01 in 100-ns units.
constexpr int64_t kFileTimeOf1970 = 11644473600LL * 10000000;

// The wait clock: wait = base + (real - realBase) * scale. Rebased on each scale change so that
// it never jumps.
class WaitClock {
 public:
  // The lock keeps base, realBase and scale from being read halfway through a setScale.
  int64_t now() {
    std::lock_guard hold(mutex);
    return at(monotonicNs());
  }

  // Inverse of the scaling, rounded up by 1 ns so that a sleeper does not wake just short of its
  // deadline: at scale 10, a rest of 1000000 ns gives 100001 real ns. Results too large for the
  // clock are capped at kNever.
  int64_t realNsUntil(int64_t deadline) {
    std::lock_guard hold(mutex);
    const int64_t rest = deadline - at(monotonicNs());
    if (rest <= 0) return 0;
    const double real = static_cast<double>(rest) / scale;
    return real >= static_cast<double>(kNever) ? kNever : static_cast<int64_t>(real) + 1;
  }

  void setScale(double newScale) {
    std::lock_guard hold(mutex);
    const int64_t real = monotonicNs();
    // The current reading must be taken with the old realBase and scale before either changes.
    // Going from scale 1 to 10 at 5 s sets base to 5 s, and one real second later the clock reads
    // 15 s.
    base = at(real);
    realBase = real;
    scale = newScale;
  }

 private:
  int64_t at(int64_t real) const { return base + static_cast<int64_t>(static_cast<double>(real - realBase) * scale); }

  std::mutex mutex;
  int64_t base = 0;
  int64_t realBase = 0;
  double scale = 1.0;
};

// The one clock of the process, built on first use, so it is ready even for calls made during
// static initialization.
WaitClock& waitClock() {
  static WaitClock clock;
  return clock;
}

}  // namespace

int64_t waitClockNs() { return waitClock().now(); }

int64_t waitDeadlineAfterMs(uint32_t ms) {
  // The largest 32-bit value means no timeout and becomes kNever, which realNsUntil passes through
  // unscaled.
  if (ms == 0xFFFFFFFFu) return kNever;
  return waitClockNs() + static_cast<int64_t>(ms) * kNsPerMs;
}

int64_t realNsUntil(int64_t deadline) { return deadline == kNever ? kNever : waitClock().realNsUntil(deadline); }

}  // namespace kvkernel

void GetSystemTimeAsFileTime(FILETIME* out) {
  const uint64_t value = static_cast<uint64_t>(kvkernel::realtimeNs() / 100 + kvkernel::kFileTimeOf1970);
  out->dwLowDateTime = static_cast<DWORD>(value);
  out->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* out) {
  out->QuadPart = kvkernel::monotonicNs();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* out) {
  out->QuadPart = 1000000000;
  return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(kvkernel::monotonicNs() / kvkernel::kNsPerMs); }

void Sleep(DWORD ms) {
  kvkernel::parkIfSuspended();
  if (ms == 0) {
    kvkernel::yieldThread();
  } else {
    // The deadline is fixed once on the wait clock and the rest is computed anew after each sleep,
    // so early wake-ups neither shorten nor lengthen the total.
    const int64_t deadline = kvkernel::waitDeadlineAfterMs(ms);
    for (int64_t rest; (rest = kvkernel::realNsUntil(deadline)) > 0;) kvkernel::sleepRealNs(rest);
  }
  // Catches a suspension that arrived while the thread slept.
  kvkernel::parkIfSuspended();
}

void kvtest::setTimeScale(double scale) { kvkernel::waitClock().setScale(scale); }
