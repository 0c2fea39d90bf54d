// Permille.h - conversions between pixels and per-mille picture coordinates.
//
// Per mille runs 0 to 1000 across the width and down the height, (0, 0) the top-left corner.
//   permilleToPixel: x = (px * width + 500) / 1000, then an x equal to the width becomes
//                    width - 1 (y likewise); nothing else is clamped, so coordinates outside
//                    0..1000 give pixels outside the picture.
//   pixelToPermille: x = (1000 * px + width / 2) / width (y likewise).
// Integer arithmetic is 32-bit signed with quotients truncated toward zero. The D forms read the
// doubles of a DualPoint and set both its doubles and its integers:
//   pixelToPermilleD: x = trunc(x * 1000 / width + 1.5)
//   permilleToPixelD: x = trunc((x + 1.0) * width * 0.001 - 0.5)
// and the integers are trunc(double + 0.5). The D forms are not exact inverses.
//
// REQUIRES: width and height are not 0.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <cstdint>

#include "kvapi/metadata/MetadataFormat.h"

struct DualPoint {
  int32_t x;
  int32_t y;
  double dx;
  double dy;
};

void permilleToPixel(const MPoint& permille, MPoint& pixel, int32_t width, int32_t height);
void pixelToPermille(const MPoint& pixel, MPoint& permille, int32_t width, int32_t height);
void pixelToPermilleD(const DualPoint& pixel, DualPoint& permille, int32_t width, int32_t height);
void permilleToPixelD(const DualPoint& permille, DualPoint& pixel, int32_t width, int32_t height);
