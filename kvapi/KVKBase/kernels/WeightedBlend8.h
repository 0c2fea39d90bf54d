// WeightedBlend8.h - mixing two byte planes with fixed weights, in place into the first.
//
// Weights count in units of 1/16384; only the low 16 bits of each weight argument count, as a
// signed value. Per sample, with a of the first plane, b of the second:
//   pa = floor(a * wa / 512), pb = floor(b * wb / 512)   (the high half of (s * 128) * w)
//   a' = clamp((int16)(pa + pb + 16) >> 5, 0, 255)
// With wa + wb = 16384 this is the weighted mean rounded to nearest, halves upwards, up to the
// truncation of each product. Arguments: first plane (read and written), its pitch, its weight,
// second plane, its pitch, its weight, width in bytes, rows. Exactly the width is processed.
//
// REQUIRES: width >= 1, rows >= 1. Nothing is checked; no alignment is required.
//
// Thread safety: a plain function without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxWeightedBlend8(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch, int32_t bWeight,
                       uint32_t width, uint32_t rows);

// The reference.
void mmxWeightedBlend8_scalar(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch,
                              int32_t bWeight, uint32_t width, uint32_t rows);
