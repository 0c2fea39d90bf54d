// RgbToXyz.h - 24-bit and 32-bit RGB to three 8-bit planes X, Y and Z (linear matrix, D65 white).
//
// Rgb32 sources are blue, green, red and an ignored byte in memory, Rgb24 blue, green, red; the
// RedFirst forms hold red, green, blue. With t(v, c) = (4 v x c) >> 16 rounded down term by term:
// X = t(R, 6758) + t(G, 5859) + t(B, 2956), Y = t(R, 3484) + t(G, 11717) + t(B, 1182),
// Z = t(R, 317) + t(G, 1953) + t(B, 15569), each clamped to 0..255. No gamma, no offset.
//
// REQUIRES: width >= 1, rows >= 1; the three planes share one pitch. Nothing is checked.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxRgb32ToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                   uint32_t width, uint32_t rows);
void mmxRgb24ToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                   uint32_t width, uint32_t rows);
void mmxRgb32RedFirstToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                           uint32_t width, uint32_t rows);
void mmxRgb24RedFirstToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                           uint32_t width, uint32_t rows);

// The reference, for bytesPerPixel 3 or 4 and red in byte 0 (redFirst) or byte 2.
void convertRgbToXyz_scalar(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z,
                            int32_t planePitch, uint32_t width, uint32_t rows, uint32_t bytesPerPixel, bool redFirst);
