// Pixels.h - one pixel of a surface as 0x00RRGGBB: reading 5-6-5 RGB, 8-8-8 RGB and YUY2, and
// writing the two RGB formats.
//
// YUY2 holds two pixels in four bytes (Y0, Cb, Y1, Cr) sharing their chroma; it is read with the
// integer BT.601 conversion of studio-range samples (Y 16..235, Cb and Cr centred on 128):
// C = Y - 16, D = Cb - 128, E = Cr - 128, R = (298C + 409E + 128) >> 8,
// G = (298C - 100D - 208E + 128) >> 8, B = (298C + 516D + 128) >> 8, each clamped to 0..255.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"

namespace kvddraw {

// 0x00RRGGBB of the studio-range sample (y, cb, cr).
uint32_t rgbOfYCbCr(int y, int cb, int cr);

// 0x00RRGGBB of a 5-6-5 pixel, each field widened by repeating its top bits.
uint32_t widen565(uint16_t pixel);

// Whether surfaces of `format` can be read (5-6-5 or 8-8-8 RGB, YUY2) and written (RGB only).
bool readableFormat(const DDPIXELFORMAT& format);
bool writableFormat(const DDPIXELFORMAT& format);

// Pixel `x` of the row at `row` in `format`, as 0x00RRGGBB.
// REQUIRES: readableFormat(format); x within the row.
uint32_t readPixel(const DDPIXELFORMAT& format, const uint8_t* row, int64_t x);

// Pixels `first` to `first + count - 1` of the row at `row` in `format` into `out`, as readPixel
// gives each.
// REQUIRES: readableFormat(format); the pixels within the row.
void readRow(const DDPIXELFORMAT& format, const uint8_t* row, int64_t first, int64_t count, uint32_t* out);

// Whether none of the `count` 32-bit pixels at `pixels` has a bit of its top byte set.
bool topBytesClear(const uint8_t* pixels, int64_t count);

// Stores 0x00RRGGBB `rgb` at `at` in `format` (16-bit: the top bits of each field).
// REQUIRES: writableFormat(format).
void writePixel(const DDPIXELFORMAT& format, uint8_t* at, uint32_t rgb);

}  // namespace kvddraw
