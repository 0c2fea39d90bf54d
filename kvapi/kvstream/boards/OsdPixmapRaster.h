// OsdPixmapRaster.h - the rectangle fill and the outlined glyph blit that both pixmap kinds share.
//
// Both work on pixels of one type laid out row by row without padding. Glyph pixels go through
// the pixmap's setPixel, so that coordinates outside it are skipped whatever their size.
//
// Thread safety: the functions touch only their arguments.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace osdraster {

// Draws the rectangle (x, y, w, h), every pixel when `filled`, else its border, cut at the right
// and bottom edges. Returns whether it had to be cut. An empty rectangle (w or h ≤ 0) draws
// nothing. REQUIRES: (x, y) lies inside the width × height pixels.
template <typename Pixel>
bool fillClippedRect(Pixel* pixels, uint32_t width, uint32_t height, uint32_t x, uint32_t y, int32_t w, int32_t h,
                     Pixel value, bool filled) {
  if (w <= 0 || h <= 0) return false;
  const int64_t right = int64_t{x} + w, lower = int64_t{y} + h;
  const bool cut = right > width || lower > height;
  const auto columns = static_cast<uint32_t>(std::min<int64_t>(right, width) - x);
  const auto rows = static_cast<uint32_t>(std::min<int64_t>(lower, height) - y);
  auto at = [&](uint32_t c, uint32_t r) { return pixels + (size_t{y} + r) * width + x + c; };
  for (uint32_t r = 0; r < rows; ++r) {
    if (filled || r == 0 || r + 1 == static_cast<uint32_t>(h)) {
      std::fill_n(at(0, r), columns, value);
    } else {
      *at(0, r) = value;
      if (columns == static_cast<uint32_t>(w)) *at(columns - 1, r) = value;
    }
  }
  return cut;
}

// Plots through `setPixel` when the 64-bit point fits its 32-bit coordinates.
template <typename Plot>
void plot64(Plot&& setPixel, int64_t x, int64_t y, uint32_t value) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  if (x < kMin || x > kMax || y < kMin || y > kMax) return;
  setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), value);
}

// The outlined glyph: a pixel of coverage k ≠ 0 becomes covered(k); a pixel of coverage 0 next
// to (right, below, left, above) a covered one becomes `black`, and so do the pixels just outside
// the glyph's box next to its covered edge pixels.
template <typename Plot, typename Covered>
void drawOutlinedGlyph(Plot&& setPixel, const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w,
                       int32_t rows, uint32_t black, Covered&& covered) {
  auto k = [&](int32_t c, int32_t r) -> uint8_t {
    if (c < 0 || r < 0 || c >= w || r >= rows) return 0;
    return coverage[static_cast<ptrdiff_t>(r) * pitch + c];
  };
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      const int64_t px = int64_t{x} + c, py = int64_t{y} + r;
      const uint8_t here = k(c, r);
      if (here == 0) {
        if (k(c + 1, r) != 0 || k(c, r + 1) != 0 || k(c - 1, r) != 0 || k(c, r - 1) != 0)
          plot64(setPixel, px, py, black);
        continue;
      }
      plot64(setPixel, px, py, covered(here));
      if (c == 0) plot64(setPixel, px - 1, py, black);
      if (r == 0) plot64(setPixel, px, py - 1, black);
      if (c == w - 1) plot64(setPixel, px + 1, py, black);
      if (r == rows - 1) plot64(setPixel, px, py + 1, black);
    }
  }
}

// Calls paint(coverage) for each pixel of the glyph box and plots its answer.
template <typename Plot, typename Paint>
void drawGlyphBox(Plot&& setPixel, const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w,
                  int32_t rows, Paint&& paint) {
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < w; ++c)
      plot64(setPixel, int64_t{x} + c, int64_t{y} + r, paint(coverage[static_cast<ptrdiff_t>(r) * pitch + c]));
}

}  // namespace osdraster
