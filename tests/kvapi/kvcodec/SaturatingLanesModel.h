// SaturatingLanesModel.h - one 16-bit lane of the SSE2 lifting arithmetic, one value at a time.
//
// Add/Sub saturate to int16, Dbl is the saturating doubling, Hi(a, c) = (a x c) >> 16, Shl the
// wrapping left shift; Mirror is the whole-sample symmetric extension of a position in [0, n).
// The models built from these are the tests' oracle for the lane kernels; RandomSample draws
// their inputs.
//
// Thread safety: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>

namespace lanemodel {

inline int16_t Sat(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
inline int16_t Add(int16_t a, int16_t b) { return Sat(int32_t{a} + b); }
inline int16_t Sub(int16_t a, int16_t b) { return Sat(int32_t{a} - b); }
inline int16_t Dbl(int16_t a) { return Add(a, a); }
inline int16_t Hi(int16_t a, int16_t c) { return static_cast<int16_t>((int32_t{a} * c) >> 16); }
inline int16_t Shl(int16_t a, int bits) { return static_cast<int16_t>(static_cast<uint16_t>(a) << bits); }
inline int32_t Mirror(int32_t q, int32_t n) { return q < 0 ? -q : q > n - 1 ? 2 * (n - 1) - q : q; }

// A sample in [-range / 2, range / 2) or, for range 0, mostly one at or next to the limits of 16
// bits and of their halves, where the sums saturate and the steps' products are at their extremes.
inline int16_t RandomSample(std::mt19937& rng, int range) {
  if (range != 0) return static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
  static constexpr int16_t kLimits[] = {-32768, -32767, -16385, -16384, -16383, 16383, 16384, 32766, 32767};
  const uint32_t pick = rng() % (2 * std::size(kLimits));
  return pick < std::size(kLimits) ? kLimits[pick] : static_cast<int16_t>(rng());
}

}  // namespace lanemodel
