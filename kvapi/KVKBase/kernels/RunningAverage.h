// RunningAverage.h - a running average of byte images driven by a per-pixel age, no trigger.
//
// Per pixel, with new sample n, average v and age a (0 to 3):
//   v' = ((4 - a) * n + a * v + 2) >> 2, then the age becomes a + 1, or 3 where a + 1 is greater
//   than 3 as a signed byte.
// An age of 0 takes the new sample; ages 1, 2 and 3 keep 1/4, 2/4 and 3/4 of the average.
// Arguments: new image, its pitch, average, its pitch, age plane, its pitch (bytes), width in
// bytes, rows. Exactly the width is processed on each row.
//
// REQUIRES: width >= 1, rows >= 1, ages 0 to 3. Nothing is checked; no alignment is required.
//
// Thread safety: a plain function without state; calls that share an average or an age plane
// must not run concurrently.
#pragma once

#include <cstdint>

void mmxRunningAverage(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch, uint8_t* age,
                       int32_t agePitch, uint32_t width, uint32_t rows);

// The reference.
void mmxRunningAverage_scalar(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch,
                              uint8_t* age, int32_t agePitch, uint32_t width, uint32_t rows);
