// memory_test_hooks.h - the resident memory of this process, for tests and benchmarks that
// check what an operation costs in memory.
//
// Product code never includes this header.
//
// Thread safety: any thread; the figures are process-wide.
#pragma once

#include <cstdint>

namespace kvtest {

// The bytes resident now (VmRSS), and the most resident since the start or the last
// resetPeakResidentBytes (VmHWM); 0 when unreadable.
uint64_t residentBytes();
uint64_t peakResidentBytes();
// Starts the peak over from what is resident now; whether the system allowed it.
bool resetPeakResidentBytes();

}  // namespace kvtest
