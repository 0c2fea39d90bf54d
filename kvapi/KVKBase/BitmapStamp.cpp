// BitmapStamp.cpp - the fixed picture stamped into YCbCr and BGR bitmaps.
//
// Each supported format has one table of box positions (row, column) inside a 60 x 43 box and
// the bytes written there; other positions of the box keep their values. A table spreads its
// entries evenly over its rows and columns so that its first and last rows and columns are used.
#include <array>

#include "kvapi/KVKBase/Bitmap.h"

namespace {

constexpr uint32_t kBoxWidth = 60, kBoxHeight = 43;

struct BoxPoint {
  uint8_t row, column;
};

// `count` positions over rows firstRow..lastRow, all of them but `skipped` rows in the middle, and
// columns firstColumn..lastColumn of each row.
template <size_t count>
constexpr std::array<BoxPoint, count> spread(int firstRow, int lastRow, int skipped, int firstColumn, int lastColumn) {
  std::array<BoxPoint, count> points{};
  const int rangeRows = lastRow - firstRow + 1, rows = rangeRows - skipped, skipFrom = firstRow + rows / 2;
  const int columns = lastColumn - firstColumn;
  size_t n = 0;
  for (int i = 0; i < rows; ++i) {
    const int row = firstRow + i + (firstRow + i >= skipFrom ? skipped : 0);
    const int inRow = int(count) / rows + (i < int(count) % rows ? 1 : 0);
    for (int j = 0; j < inRow; ++j)
      points[n++] = {uint8_t(row), uint8_t(firstColumn + (inRow > 1 ? j * columns / (inRow - 1) : 0))};
  }
  return points;
}

constexpr auto kLuma422 = spread<736>(4, 42, 1, 6, 59);
constexpr auto kChroma422 = spread<368>(4, 42, 1, 3, 29);
constexpr auto kYuy2 = spread<816>(0, 38, 2, 0, 57);
constexpr auto kBgr24 = spread<601>(0, 37, 2, 0, 57);
constexpr auto kBgr32 = spread<823>(0, 38, 2, 0, 57);

// The mark's bytes: light luma on neutral chroma, and its BGR equivalent.
constexpr uint8_t kLuma = 235, kCb = 128, kCr = 128, kGrey = 255;

}  // namespace

void Bitmap::stampPicture(uint32_t x, uint32_t y) {
  if (m_planeCount == 0) return;
  const uint32_t width = m_planes[0]->getWidth(), height = m_planes[0]->getHeight();
  if (width < kBoxWidth || height < kBoxHeight) return;
  if (x + kBoxWidth > width) x = width - kBoxWidth;
  if (y + kBoxHeight > height) y = height - kBoxHeight;
  const auto at = [&](uint32_t plane, const BoxPoint& p, uint32_t column, uint32_t bytes) {
    return m_planes[plane]->getRow(int(y + p.row)) + size_t{column} * bytes;
  };
  switch (m_format) {
    case BITMAP_YCBCR422:
      x &= ~1u;  // keeps each chroma sample with its luma pair
      for (const BoxPoint& p : kLuma422) *at(0, p, x + p.column, 1) = kLuma;
      for (const BoxPoint& p : kChroma422) {
        *at(1, p, x / 2 + p.column, 1) = kCb;
        *at(2, p, x / 2 + p.column, 1) = kCr;
      }
      break;
    case BITMAP_YUY2:
      x &= ~1u;  // keeps Cb and Cr bytes in their places
      for (const BoxPoint& p : kYuy2) {
        uint8_t* pixel = at(0, p, x + p.column, 2);
        pixel[0] = kLuma;
        pixel[1] = (x + p.column) % 2 == 0 ? kCb : kCr;
      }
      break;
    case BITMAP_BGR24:
      for (const BoxPoint& p : kBgr24) {
        uint8_t* pixel = at(0, p, x + p.column, 3);
        pixel[0] = pixel[1] = pixel[2] = kGrey;
      }
      break;
    case BITMAP_BGR32:
      for (const BoxPoint& p : kBgr32) {
        uint8_t* pixel = at(0, p, x + p.column, 4);
        pixel[0] = pixel[1] = pixel[2] = kGrey;
      }
      break;
    default: break;
  }
}
