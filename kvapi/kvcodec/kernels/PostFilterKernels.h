// PostFilterKernels.h - motion detection and recursive smoothing of 16-bit coefficient bands.
//
// The post filter compares a low-pass band with its history to find changed places, then averages
// each unchanged coefficient of the filtered bands with its history. Band pointers address sample
// (0, 0); band pitches count samples, mask pitches bytes.
//
// Thread safety: reentrant; computeMotionMask allocates its own row sums for the call.
#pragma once

#include <cstdint>

namespace kvkernels {

// mask(x, y) = 0xFF when S > T, else 0, for every sample of the width x height band, where
// T = 51 x (1000 - sensitivity) and S is the sum of |current - history| over the 5 x 5 window of
// columns x - 2 .. x + 2 and rows y - 2 .. y + 2. The rows y - 2 .. y + 1 of the window count their
// 5-sample sums modulo 65536, row y + 2 at full precision.
// REQUIRES: both bands readable 2 samples and 2 rows beyond each edge (the coefficient planes'
// borders).
void computeMotionMask(const int16_t* current, int currentPitch, const int16_t* history, int historyPitch,
                       uint8_t* mask, int maskPitch, int width, int height, int sensitivity);

// For every sample (x, y) of the band, with v the band sample, h the history sample and m the mask
// byte at column (columnScale x x) >> shift, row y >> shift: the result is v when m is non-zero or
// v equals `kept`, else (3 h + v + 2) >> 2 (rounding towards minus infinity). The result is written
// to both the band and the history. `columnScale` is 1 for luma and 2 for the half-width chroma.
void smoothBandSamples(int16_t* band, int bandPitch, int16_t* history, int historyPitch, const uint8_t* mask,
                       int maskPitch, int width, int height, int shift, int columnScale, int16_t kept);

}  // namespace kvkernels
