// SaturatingLanesModel.h - one 16-bit lane of the SSE2 lifting arithmetic, one value at a time.
//
// Add/Sub saturate to int16, Dbl is the saturating doubling, Hi(a, c) = (a x c) >> 16, Shl the
// wrapping left shift; Mirror is the whole-sample symmetric extension of a position in [0, n).
// The models built from these are the tests' oracle for the lane kernels.
//
// Thread safety: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lanemodel {

inline int16_t Sat(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
inline int16_t Add(int16_t a, int16_t b) { return Sat(int32_t{a} + b); }
inline int16_t Sub(int16_t a, int16_t b) { return Sat(int32_t{a} - b); }
inline int16_t Dbl(int16_t a) { return Add(a, a); }
inline int16_t Hi(int16_t a, int16_t c) { return static_cast<int16_t>((int32_t{a} * c) >> 16); }
inline int16_t Shl(int16_t a, int bits) { return static_cast<int16_t>(static_cast<uint16_t>(a) << bits); }
inline int32_t Mirror(int32_t q, int32_t n) { return q < 0 ? -q : q > n - 1 ? 2 * (n - 1) - q : q; }

}  // namespace lanemodel
