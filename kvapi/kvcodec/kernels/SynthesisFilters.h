// SynthesisFilters.h - the CDF 9/7 synthesis filter pair on 16-bit samples, and the 8-bit form.
//
// A line is rebuilt from a low band L and a high band H: output 2k is SynthesisEven(k), output
// 2k + 1 is SynthesisOdd(k). Each symmetric tap pair is summed (wrapping at 16 bits), shifted left by
// 2 within 16 bits and multiplied by its constant (a fraction of 16384), the high half kept; the
// terms are added with 16-bit wrap-around. The accessors `l(i)` and `h(i)` return band samples;
// the caller has extended each band by two samples at both ends.
//
// Thread safety: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {

// Synthesis constants in units of 1/16384.
inline constexpr int16_t kSynLow0 = 18270;   // L[k] in E
inline constexpr int16_t kSynHigh1 = 8745;   // H[k-1] + H[k] in E, subtracted
inline constexpr int16_t kSynLow2 = -943;    // L[k-1] + L[k+1] in E
inline constexpr int16_t kSynHigh3 = -553;   // H[k-2] + H[k+1] in E, subtracted
inline constexpr int16_t kSynHigh0 = 19757;  // H[k] in O
inline constexpr int16_t kSynLow1 = 9687;    // L[k] + L[k+1] in O
inline constexpr int16_t kSynHigh2 = -2563;  // H[k-1] + H[k+1] in O
inline constexpr int16_t kSynLow3 = -1495;   // L[k-1] + L[k+2] in O
inline constexpr int16_t kSynHigh4 = 877;    // H[k-2] + H[k+2] in O

// m(s, c) of the synthesis filters.
constexpr int16_t SynTap(int16_t s, int16_t c) { return FilterProduct(s, c, kSynthesisPreShift); }
constexpr int16_t SynPair(int16_t a, int16_t b, int16_t c) { return PairProduct(a, b, c, kSynthesisPreShift); }

template <class Low, class High>
constexpr int16_t SynthesisEven(Low l, High h, int k) {
  return Wrap16(int32_t{SynTap(l(k), kSynLow0)} - SynPair(h(k - 1), h(k), kSynHigh1) +
                SynPair(l(k - 1), l(k + 1), kSynLow2) - SynPair(h(k - 2), h(k + 1), kSynHigh3));
}

template <class Low, class High>
constexpr int16_t SynthesisOdd(Low l, High h, int k) {
  return Wrap16(int32_t{SynTap(h(k), kSynHigh0)} + SynPair(l(k), l(k + 1), kSynLow1) +
                SynPair(h(k - 1), h(k + 1), kSynHigh2) + SynPair(l(k - 1), l(k + 2), kSynLow3) +
                SynPair(h(k - 2), h(k + 2), kSynHigh4));
}

// The 8-bit form of a sample: clamp(floor((v + 8) / 16), -128, 127), v + 8 wrapping at 16 bits.
constexpr int8_t EightBitForm(int16_t v) {
  const int32_t y = Wrap16(int32_t{v} + 8) >> 4;
  return static_cast<int8_t>(std::clamp(y, int32_t{-128}, int32_t{127}));
}

// The luma byte y8 = EightBitForm(v) + 128.
constexpr uint8_t LumaByte(int16_t v) { return static_cast<uint8_t>(EightBitForm(v) + 128); }

}  // namespace kvkernels
