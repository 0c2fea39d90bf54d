// FixedPoint.h - exact scaling by a 32.32 fixed-point factor in 64-bit arithmetic.
//
// The precise clock turns counter ticks into microseconds with a factor of (10^6 * 2^32) / f;
// the full product of a tick count and that factor needs more than 64 bits.
#pragma once

#include <cstdint>

// (a * b) / 2^32 rounded down, modulo 2^64, from four 32 x 32-bit products so that no partial
// product overflows: a * b = hh * 2^64 + (hl + lh) * 2^32 + ll.
constexpr uint64_t multiplyShift32(uint64_t a, uint64_t b) {
  const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  return ((aHigh * bHigh) << 32) + aHigh * bLow + aLow * bHigh + ((aLow * bLow) >> 32);
}
