// PLLArithmetic.h - the integer helpers of the clock-recovery loops.
//
// Thread safety: reentrant.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// a / b truncated toward zero; 0 when b is 0.
inline int64_t pllQuotient(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }

// `value` brought into the 32-bit range (products are formed in 64 bits).
inline int32_t pllNarrow(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
