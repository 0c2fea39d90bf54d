// AnalysisFilters.h - the CDF 9/7 analysis pair by convolution, as every analysis kernel applies it.
//
// Each tap multiplies a sample, or the 16-bit sum of two mirrored samples, shifted left by 1 (the
// constants read as fractions of 32768); every product is floored on its own and the terms are
// added in 16-bit wrapping arithmetic. Low-pass gain is 1 at zero frequency (1000 -> 999 after the
// floors), high-pass gain 1 at the Nyquist frequency.
//
// Two forms: along a sequence with a stride (columns of a plane), and on a signal held split into
// its even samples e[k] = x[2k] and odd samples o[k] = x[2k + 1] (rows in line buffers).
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {

inline constexpr int16_t kAnalysisLowTaps[5] = {19757, 8745, 2563, 553, 877};
inline constexpr int16_t kAnalysisHighTaps[4] = {18270, 9687, -943, -1495};

inline int16_t AnalysisTap(int16_t v, int16_t c) { return FilterProduct(v, c, kAnalysisPreShift); }
inline int16_t AnalysisPair(int16_t a, int16_t b, int16_t c) { return PairProduct(a, b, c, kAnalysisPreShift); }

// Low-pass at an even position; `x` points at x[2k], neighbours `step` samples apart.
inline int16_t AnalysisLowAt(const int16_t* x, ptrdiff_t step) {
  const int16_t* t = kAnalysisLowTaps;
  return Wrap16(AnalysisTap(x[0], t[0]) + AnalysisPair(x[-step], x[step], t[1]) -
                AnalysisPair(x[-2 * step], x[2 * step], t[2]) - AnalysisPair(x[-3 * step], x[3 * step], t[3]) +
                AnalysisPair(x[-4 * step], x[4 * step], t[4]));
}

// High-pass at an odd position; `x` points at x[2k + 1].
inline int16_t AnalysisHighAt(const int16_t* x, ptrdiff_t step) {
  const int16_t* t = kAnalysisHighTaps;
  return Wrap16(AnalysisTap(x[0], t[0]) - AnalysisPair(x[-step], x[step], t[1]) +
                AnalysisPair(x[-2 * step], x[2 * step], t[2]) - AnalysisPair(x[-3 * step], x[3 * step], t[3]));
}

// Split forms: `e` points at e[k], `o` at o[k]; low-pass at 2k, high-pass at 2k + 1.
inline int16_t AnalysisLowSplit(const int16_t* e, const int16_t* o) {
  const int16_t* t = kAnalysisLowTaps;
  return Wrap16(AnalysisTap(e[0], t[0]) + AnalysisPair(o[-1], o[0], t[1]) - AnalysisPair(e[-1], e[1], t[2]) -
                AnalysisPair(o[-2], o[1], t[3]) + AnalysisPair(e[-2], e[2], t[4]));
}
inline int16_t AnalysisHighSplit(const int16_t* e, const int16_t* o) {
  const int16_t* t = kAnalysisHighTaps;
  return Wrap16(AnalysisTap(o[0], t[0]) - AnalysisPair(e[0], e[1], t[1]) + AnalysisPair(o[-1], o[1], t[2]) -
                AnalysisPair(e[-1], e[2], t[3]));
}

// Whole-sample symmetric extension of a split signal of n samples (n >= 5): two entries before
// and after each half, the left end first.
inline void ExtendSplit(int16_t* e, int16_t* o, uint32_t n) {
  e[-1] = e[1];
  e[-2] = e[2];
  o[-1] = o[0];
  o[-2] = o[1];
  const uint32_t m = n / 2;
  if (n & 1) {
    e[m + 1] = e[m - 1];
    e[m + 2] = e[m - 2];
    o[m] = o[m - 1];
    o[m + 1] = o[m - 2];
  } else {
    e[m] = e[m - 1];
    e[m + 1] = e[m - 2];
    o[m] = o[m - 2];
    o[m + 1] = o[m - 3];
  }
}

// A quantiser factor applied to an output sample: k = 2 with the sign correction.
inline int16_t Quantise(int16_t v, uint32_t factor) { return ScaleSignCorrected(v, factor, 2); }

}  // namespace kvkernels
