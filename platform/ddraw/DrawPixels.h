// DrawPixels.h - pictures of 32-bit pixels drawn onto a device context.
//
// Thread safety: as the device context's.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"

namespace kvddraw {

// Copies `width` x `height` pixels, rows top-down and `width` apart, to (0, 0) of `dc`.
void drawPixels(HDC dc, int width, int height, const uint32_t* pixels);

// Copies the `width` x `height` pixels at (x, y) of a picture of 8-8-8 RGB pixels (the top byte
// of each cleared on the way), `pitch` pixels a row and `rows` rows top-down, to (0, 0) of `dc`.
// REQUIRES: the area lies within the picture.
void drawRgbArea(HDC dc, int width, int height, const uint32_t* pixels, int pitch, int rows, int x, int y);

}  // namespace kvddraw
