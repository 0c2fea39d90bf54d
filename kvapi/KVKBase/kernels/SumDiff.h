// SumDiff.h - sum and difference of two offset-binary planes in one pass.
//
// Bytes carry signed values offset by 128. For source bytes a and b the sum destination receives
// clamp(a + b - 128, 0, 255) and the difference destination clamp(a - b + 128, 0, 255).
// mmxSumDiff8 works on one-byte pixels, mmxSumDiff16 on two-byte pixels whose bytes are treated
// alike. The area is columns x0 to x1 - 1 and rows y0 to y1 - 1 of the sources, which share
// srcPitch and are entered at (x0, y0); the destinations share dstPitch and receive the area at
// their own first sample. Exactly x1 - x0 pixels are written on each row.
//
// REQUIRES: x1 > x0, y1 > y0 (mmxSumDiff16: an even pixel count of at least 4). Nothing is
// checked; no alignment is required of any pointer or pitch.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxSumDiff8(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch, int32_t dstPitch,
                 uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
void mmxSumDiff16(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch, int32_t dstPitch,
                  uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);

// The references.
void mmxSumDiff8_scalar(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                        int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
void mmxSumDiff16_scalar(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                         int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
