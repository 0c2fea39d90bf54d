// KernelConventions.h - plane layout, factor and filter arithmetic shared by every wavelet kernel.
//
// Coefficient planes hold 16-bit two's-complement samples row after row; the pitch counts samples.
// A plane of nominal width w has pitch PlanePitch(w) and four margin rows above and below, four
// margin samples left of column 0 and the rest of the pitch right of the last column: the caller
// allocates PlaneSamples(pitch, h). Analysis and synthesis kernels receive the margin origin (4 rows
// above, 4 columns left of nominal sample (0, 0)); temporal steps and packers the nominal origin.
//
// Arithmetic: every sum, difference and shift wraps at 16 bits; nothing saturates inside a filter.
// A factor keeps its low 16 bits v, shifted left by k within 16 bits; a product keeps the upper 16
// bits of the signed 32-bit product (floor of s * m / 65536), then one of two corrections.
// Filter constants multiply the pre-shifted sample (or pair sum): shift 1 in analysis (constants are
// fractions of 32768), 2 in synthesis (fractions of 16384); each product is floored on its own.
//
// Thread safety: pure functions and constants.
#pragma once

#include <cstdint>

#include "kvapi/KVKBase/FrameBufferType.h"

namespace kvkernels {

inline constexpr int kPlaneMargin = 4;  // margin rows above/below and samples left of column 0

// The pitch of a plane of nominal width `w`: the smallest multiple of 32 samples not below w + 8.
constexpr uint32_t PlanePitch(uint32_t w) { return (w + 39) & ~uint32_t{31}; }

// Samples to allocate for a plane of nominal height `h` with its margins.
constexpr uint32_t PlaneSamples(uint32_t pitch, uint32_t h) { return pitch * (h + 2 * kPlaneMargin); }

// Offset in samples of nominal sample (x, y) from the margin origin.
constexpr int64_t NominalOffset(int64_t pitch, int64_t x, int64_t y) {
  return (y + kPlaneMargin) * pitch + x + kPlaneMargin;
}

// The nominal origin, sample (0, 0), of a plane given by its margin origin.
inline int16_t* NominalOrigin(int16_t* marginOrigin, uint32_t pitch) {
  return marginOrigin + NominalOffset(pitch, 0, 0);
}
inline const int16_t* NominalOrigin(const int16_t* marginOrigin, uint32_t pitch) {
  return marginOrigin + NominalOffset(pitch, 0, 0);
}

// A value reduced to 16 bits, two's complement.
constexpr int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Upper 16 bits of the signed 32-bit product of two 16-bit values: floor(a * b / 65536).
constexpr int16_t MulHigh(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t{a} * int32_t{b}) >> 16); }

// The multiplier of a factor argument: its low 16 bits shifted left by `k` within 16 bits.
constexpr int16_t FactorMultiplier(uint32_t factor, int k) {
  return Wrap16(static_cast<int32_t>((factor & 0xFFFFu) << k));
}

// Sign correction: 1 is added to a negative product.
constexpr int16_t SignCorrected(int16_t product) { return product < 0 ? static_cast<int16_t>(product + 1) : product; }

// Halving with rounding: (product + 1) >> 1, the addition wrapping at 16 bits, the shift keeping
// the sign.
constexpr int16_t HalvedRounded(int16_t product) { return static_cast<int16_t>(Wrap16(int32_t{product} + 1) >> 1); }

// s scaled by a factor with shift k and the sign correction (analysis quantisers use k = 2).
constexpr int16_t ScaleSignCorrected(int16_t s, uint32_t factor, int k) {
  return SignCorrected(MulHigh(s, FactorMultiplier(factor, k)));
}

// s scaled by a factor with shift k and halving with rounding.
constexpr int16_t ScaleHalvedRounded(int16_t s, uint32_t factor, int k) {
  return HalvedRounded(MulHigh(s, FactorMultiplier(factor, k)));
}

// A filter-constant product: `s` (a sample or a wrapped pair sum) shifted left by `preShift` within
// 16 bits, times `c`, upper 16 bits.
constexpr int16_t FilterProduct(int16_t s, int16_t c, int preShift) {
  return MulHigh(Wrap16(int32_t{s} << preShift), c);
}
inline constexpr int kAnalysisPreShift = 1;   // constants read as fractions of 32768
inline constexpr int kSynthesisPreShift = 2;  // constants read as fractions of 16384

// The product of a pair of symmetric taps: (a + b) wrapped, then FilterProduct.
constexpr int16_t PairProduct(int16_t a, int16_t b, int16_t c, int preShift) {
  return FilterProduct(Wrap16(int32_t{a} + b), c, preShift);
}

}  // namespace kvkernels
