// PlaneNeighbourhood.cpp - 3 x 3 minimum and maximum filters and the fixed grey mark.
#include <algorithm>

#include "kvapi/KVKBase/Plane.h"

namespace {

// Filters byte planes with a 3 x 3 minimum or maximum and draws a fixed mark into a plane. Both
// filters share one loop and differ only in the function that picks between two samples. The
// outermost rows and columns of the destination are not written, and the source must be a
// different plane, since each row is read again for the row below it.
template <typename Pick>
void filter3x3(const Plane& source, Plane& destination, Pick pick) {
  if (source.m_pixelSize != 1 || source.m_width < 3 || source.m_height < 3) return;
  for (uint32_t y = 1; y + 1 < source.m_height; ++y) {
    const uint8_t* up = source.m_rowTable[y - 1];
    const uint8_t* mid = source.m_rowTable[y];
    const uint8_t* down = source.m_rowTable[y + 1];
    uint8_t* out = destination.m_rowTable[y];
    for (uint32_t x = 1; x + 1 < source.m_width; ++x) {
      uint8_t v = pick(up[x - 1], mid[x - 1]);
      for (const uint8_t s : {up[x], up[x + 1], mid[x], mid[x + 1], down[x - 1], down[x], down[x + 1]}) v = pick(v, s);
      out[x] = v;
    }
  }
}

constexpr uint32_t kBoxWidth = 60, kBoxHeight = 43;

// The mark: a frame round columns 6 to 59 and rows 4 to 42 and its two diagonals, in two greys.
int markValue(uint32_t c, uint32_t r) {
  if (c < 6 || r < 4) return -1;
  const uint32_t u = c - 6, v = r - 4;  // 54 x 39 inside the box
  if (u == 0 || u == 53 || v == 0 || v == 38) return 235;
  // Integer division maps the 54 columns onto the 39 rows: u = 10 gives v = 7 on one diagonal and
  // 43 * 38 / 53 = 30 on the other. The frame is tested first, so it wins where they meet.
  if (u * 38 / 53 == v || (53 - u) * 38 / 53 == v) return 96;
  return -1;
}

}  // namespace

void Plane::erode3x3(const Plane& source, Plane& destination) {
  filter3x3(source, destination, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

void Plane::dilate3x3(const Plane& source, Plane& destination) {
  filter3x3(source, destination, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

void Plane::stampPicture(uint32_t x, uint32_t y) {
  if (m_pixelSize != 1 || m_width < kBoxWidth || m_height < kBoxHeight) return;
  // Shifts the box back inside: with a width of 100, x = 70 becomes 40. The size test above keeps
  // the subtraction from wrapping.
  if (x + kBoxWidth > m_width) x = m_width - kBoxWidth;
  if (y + kBoxHeight > m_height) y = m_height - kBoxHeight;
  for (uint32_t r = 0; r < kBoxHeight; ++r)
    for (uint32_t c = 0; c < kBoxWidth; ++c) {
      const int v = markValue(c, r);
      if (v >= 0) m_rowTable[y + r][x + c] = static_cast<uint8_t>(v);
    }
}
