// stretchFrames.h - resamples interleaved PCM from n to m sample frames for drift correction.
//
// One frame fewer: two neighbouring frames at `pick` are averaged into one. One frame more: the
// average of the frames at `pick` and `pick` + 1 is inserted between them. Any other change:
// linear interpolation (the last input frame is kept for the last output positions). `pick` is
// taken modulo n - 1; n below 2 always interpolates.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

// The output frame count m for n input frames under a correction of `correction` millionths
// (positive: fewer frames): m = n + (remainder - n x correction) / 10^6, truncated toward zero;
// `remainder` (millionths of a frame) carries what was left over to the next frame.
int32_t correctedFrameCount(int32_t n, int64_t correction, int64_t* remainder);

// REQUIRES: `in` holds n x channels samples and `out` m x channels; n > 0, m >= 0.
void stretchFrames16(const int16_t* in, int32_t n, int16_t* out, int32_t m, int32_t channels, uint32_t pick);
void stretchFrames8(const uint8_t* in, int32_t n, uint8_t* out, int32_t m, int32_t channels, uint32_t pick);
