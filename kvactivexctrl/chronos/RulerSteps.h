// RulerSteps.h - the ruler's table of major and minor tick steps, from 1 ms to 5000 days.
//
// The table is process-wide and built once, on first use.
//
// Thread safety: any thread; the first use builds the table under a process-wide lock.
#pragma once

#include <cstdint>

struct RulerStep {
  uint64_t major;  // microseconds
  uint64_t minor;  // microseconds; divides major
};

// The first step whose major step is at least `needed` microseconds; false when none is.
bool pickRulerStep(uint64_t needed, RulerStep& step);
