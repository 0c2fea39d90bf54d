// BitmapShapes.cpp - the draw colour and points, lines and rectangles on BITMAP_YCBCR422 pictures.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/LeakArray.h"

namespace {

// Draws points, lines, outlines and filled boxes into planar 4:2:2 pictures through a table of row
// pointers that setDrawColour builds once and keeps in m_rowCache. The drawing calls first pass
// readyToDraw, which refuses other formats and empty pictures and builds the table if it is not
// there yet. Coordinates are then brought into the picture, because plot writes without any check
// of its own. Points and line ends move to the nearest edge, while rectangles are cut off at the
// edges.
int clampTo(int v, uint32_t size) { return v < 0 ? 0 : v >= int64_t{size} ? int(size) - 1 : v; }

// The weights are scaled by 256, so the shift brings the sum back to byte range. White gives 255 *
// 219.859 = 56064.045, then 56064 >> 8 = 219, and offset 16 makes luma 235.
uint8_t shifted(double sum, int offset) { return static_cast<uint8_t>((static_cast<int32_t>(sum) >> 8) + offset); }

}  // namespace

void Bitmap::setDrawColour(uint8_t y, uint8_t cb, uint8_t cr) {
  m_drawColour[0] = y;
  m_drawColour[1] = cb;
  m_drawColour[2] = cr;
  // The colour is stored for every format, since printText also reads it for YUY2; only the row
  // table is limited to 4:2:2.
  if (m_format != BITMAP_YCBCR422 || m_rowCache != nullptr) return;
  m_rowCache = static_cast<uint8_t**>(leakAllocOrThrow(3 * size_t{m_height} * sizeof(uint8_t*)));
  // Row r of plane p sits at p * m_height + r, the layout plot relies on. The pointers hold only
  // as long as the planes keep their buffers.
  for (uint32_t p = 0; p < 3; ++p)
    for (uint32_t row = 0; row < m_height; ++row) m_rowCache[p * m_height + row] = m_planes[p]->getRow(int(row));
}

void Bitmap::setDrawColourRgb(uint8_t blue, uint8_t green, uint8_t red) {
  const double b = blue, g = green, r = red;
  setDrawColour(shifted(129.057 * g + (25.064 * b + 65.738 * r), 16),
                shifted(112.439 * b - (74.494 * g + 37.945 * r), 128),
                shifted((112.439 * r - 94.154 * g) - 18.285 * b, 128));
}

bool Bitmap::readyToDraw() {
  if (m_format != BITMAP_YCBCR422 || m_width == 0 || m_height == 0) return false;
  if (m_rowCache == nullptr) setDrawColour(128, 128, 128);
  return true;
}

void Bitmap::plot(int x, int y, bool chromaOnly) {
  if (!chromaOnly) m_rowCache[y][x] = m_drawColour[0];
  // Two neighbouring pixels share one chroma sample: x = 6 and x = 7 both write column 3, so
  // plotting one also recolours the other.
  m_rowCache[m_height + uint32_t(y)][x >> 1] = m_drawColour[1];
  m_rowCache[2 * m_height + uint32_t(y)][x >> 1] = m_drawColour[2];
}

void Bitmap::drawPixel(int32_t x, int32_t y) {
  if (!readyToDraw()) return;
  plot(clampTo(x, m_width), clampTo(y, m_height), false);
}

void Bitmap::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!readyToDraw()) return;
  x0 = clampTo(x0, m_width), x1 = clampTo(x1, m_width);
  y0 = clampTo(y0, m_height), y1 = clampTo(y1, m_height);
  // Flat lines step in x and steep ones in y, so no gaps appear. The strict comparison means x1 -
  // x0 is not zero here. From (0,0) to (4,2) the slope is 0.5, and x = 1 gives 0.5 + 0.5 = 1, so y
  // is 1.
  if (std::abs(y1 - y0) < std::abs(x1 - x0)) {
    if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
    const double slope = double(y1 - y0) / (x1 - x0);
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): lround would move points computed just below k + 0.5
    for (int x = x0; x <= x1; ++x) plot(x, static_cast<int>((x - x0) * slope + y0 + 0.5), false);
    return;
  }
  if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
  // Equal rows in this branch mean equal columns too, so this draws a single point and keeps the
  // division below from dividing by zero.
  if (y0 == y1) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) plot(x, y0, false);
    return;
  }
  const double slope = double(x1 - x0) / (y1 - y0);
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): lround would move points computed just below k + 0.5
  for (int y = y0; y <= y1; ++y) plot(static_cast<int>((y - y0) * slope + x0 + 0.5), y, false);
}

bool Bitmap::clampRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const {
  // A rectangle wholly left of or above the picture draws nothing.
  if (x1 < 0 || y1 < 0) return false;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  // Expects ordered corners. A rectangle wholly to the right keeps x0 above the reduced x1, so the
  // callers' loops run zero times; the same holds below the picture.
  if (x1 >= int64_t{m_width}) x1 = int32_t(m_width) - 1;
  if (y1 >= int64_t{m_height}) y1 = int32_t(m_height) - 1;
  return true;
}

void Bitmap::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool chromaOnly) {
  if (!readyToDraw()) return;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (!clampRect(x0, y0, x1, y1)) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) plot(x, y, chromaOnly);
}

void Bitmap::drawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool chromaOnly) {
  if (!readyToDraw()) return;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // A degenerate rectangle grows to two columns or rows before clamping, so at the last column it
  // is cut back to one.
  if (x0 == x1) ++x1;
  if (y0 == y1) ++y1;
  if (!clampRect(x0, y0, x1, y1)) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x == x0 || x == x1 || y == y0 || y == y1) plot(x, y, chromaOnly);
}
