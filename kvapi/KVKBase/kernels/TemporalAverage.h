// TemporalAverage.h - age-driven temporal averages: a new image folded into a running average.
//
// Each pixel has an age (one byte in an age plane) and a trigger (one byte in a trigger plane).
// Per pixel, with new sample n, average v, trigger t and age a:
//   1. a1 = 1 where t is 1, a | t elsewhere (so a trigger of 0 keeps the age);
//   2. w = weight of age a1 in the kernel's table (other ages weigh 0); the average keeps D - w;
//   3. v' = (w * n + (D - w) * v + D / 2) >> log2 D, stored in the average;
//   4. the age plane receives a1 + 1 (8-bit), or the cap where that is greater than the cap as a
//      signed byte.
//
//   kernel                          D   weights for ages 1, 2, ...   cap
//   mmxTemporalAverageRecip         64  64 32 21 16                  4
//   mmxTemporalAverageRecipSoft     64  58 32 21 16                  4
//   mmxTemporalAverageRamp4          4  4 3 2 1                      4
//   mmxTemporalAverageRamp4Hold      4  4 3 2 1 0                    5
//   mmxTemporalAverageRamp8          8  8 7 6 5 4 3 2 1              8
//   mmxTemporalAverageRamp8Hold      8  8 7 6 5 4 3 2 1 0            9
//   mmxTemporalAverageRamp4YCbCr     4  4 3 2 1                      4
//   mmxTemporalAverageRecip16       64  64 32 21 16 13               5
//   mmxTemporalAverageDecay16       64  48 40 32 16 4                5
//
// Byte kernels: arguments new image, average, trigger, age, then the four pitches in bytes in the
// same order, the width in pixels and the rows. mmxTemporalAverageRamp4YCbCr blends the luma
// bytes of packed YCbCr 4:2:2 images (Y0 Cb Y1 Cr) and copies the new image's chroma into the
// average; its first two pitches count pixels (two bytes each).
//
// 16-bit kernels: arguments new samples, pitch, average, pitch, trigger, pitch, age, pitch, width
// in samples, rows, threshold T (its low 16 bits as a signed value). Where -T < n < T (-T with
// signed saturation) the history is cleared first (v = 0). The blend is formed exactly in 32 bits,
// (n * w + v * (64 - w) + 32) >> 6, and saturated to 16 bits; the result replaces both the average
// and the new sample.
//
// Exactly the width is processed on each row. REQUIRES: width >= 1, rows >= 1; 16-bit areas start
// and step on even addresses. Nothing is checked; no further alignment is required.
//
// Thread safety: plain functions without state; calls that share an average or an age plane must
// not run concurrently.
#pragma once

#include <cstdint>

void mmxTemporalAverageRecip(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                             int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                             uint32_t width, uint32_t rows);
void mmxTemporalAverageRecipSoft(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                                 int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                                 uint32_t width, uint32_t rows);
void mmxTemporalAverageRamp4(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                             int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                             uint32_t width, uint32_t rows);
void mmxTemporalAverageRamp4Hold(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                                 int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                                 uint32_t width, uint32_t rows);
void mmxTemporalAverageRamp8(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                             int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                             uint32_t width, uint32_t rows);
void mmxTemporalAverageRamp8Hold(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                                 int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                                 uint32_t width, uint32_t rows);
void mmxTemporalAverageRamp4YCbCr(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                                  int32_t imagePitchPixels, int32_t averagePitchPixels, int32_t triggerPitch,
                                  int32_t agePitch, uint32_t width, uint32_t rows);
void mmxTemporalAverageRecip16(int16_t* image, int32_t imagePitch, int16_t* average, int32_t averagePitch,
                               const uint8_t* trigger, int32_t triggerPitch, uint8_t* age, int32_t agePitch,
                               uint32_t width, uint32_t rows, int32_t threshold);
void mmxTemporalAverageDecay16(int16_t* image, int32_t imagePitch, int16_t* average, int32_t averagePitch,
                               const uint8_t* trigger, int32_t triggerPitch, uint8_t* age, int32_t agePitch,
                               uint32_t width, uint32_t rows, int32_t threshold);

// The weighting of one kernel: the share of the new sample by age, in units of 1 / 2^shift.
struct AgeWeights {
  uint8_t shift;
  uint8_t cap;
  uint8_t count;  // weights[k] is the weight of age k + 1
  uint8_t weights[9];
};

inline constexpr AgeWeights kRecipWeights = {6, 4, 4, {64, 32, 21, 16}};
inline constexpr AgeWeights kRecipSoftWeights = {6, 4, 4, {58, 32, 21, 16}};
inline constexpr AgeWeights kRamp4Weights = {2, 4, 4, {4, 3, 2, 1}};
inline constexpr AgeWeights kRamp4HoldWeights = {2, 5, 5, {4, 3, 2, 1, 0}};
inline constexpr AgeWeights kRamp8Weights = {3, 8, 8, {8, 7, 6, 5, 4, 3, 2, 1}};
inline constexpr AgeWeights kRamp8HoldWeights = {3, 9, 9, {8, 7, 6, 5, 4, 3, 2, 1, 0}};
inline constexpr AgeWeights kRecip16Weights = {6, 5, 5, {64, 32, 21, 16, 13}};
inline constexpr AgeWeights kDecay16Weights = {6, 5, 5, {48, 40, 32, 16, 4}};

// The forms behind the kernels above, one per image layout; pitches in bytes throughout.
void temporalAverage8(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                      uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                      uint32_t width, uint32_t rows);
void temporalAverageLuma(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                         uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                         uint32_t width, uint32_t rows);
void temporalAverage16(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                       int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                       int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold);

// The references.
void temporalAverage8_scalar(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                             uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                             int32_t agePitch, uint32_t width, uint32_t rows);
void temporalAverageLuma_scalar(const AgeWeights& weights, const uint8_t* image, uint8_t* average,
                                const uint8_t* trigger, uint8_t* age, int32_t imagePitch, int32_t averagePitch,
                                int32_t triggerPitch, int32_t agePitch, uint32_t width, uint32_t rows);
void temporalAverage16_scalar(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                              int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                              int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold);
