// useSimdKernels.h - the process-wide switch between the SIMD kernels and the portable loops.
//
// 1 from the start; the system never changes it. Every plane, bitmap and converter operation that
// has both a SIMD kernel and a portable loop calls the kernel while it is set. Tests clear it to
// reach the portable loops.
//
// Thread safety: read by any thread; a change is only safe while no image operation runs.
#pragma once

#include <cstdint>

extern uint8_t useSimdKernels;
