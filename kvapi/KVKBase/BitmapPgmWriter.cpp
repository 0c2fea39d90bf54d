// BitmapPgmWriter.cpp - one plane or packed channel of a bitmap as a binary PGM file.
#include <cstdio>
#include <cstring>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/LeakArray.h"
#include "kvapi/KVKBase/PlaneSampleAccess.h"

namespace {

// The plane, first byte and sample step of a PGM channel: YUY2 channels 0, 1, 2 are the luma
// bytes, the Cb bytes and the Cr bytes of the one packed plane.
struct Channel {
  const Plane* plane;
  uint32_t offset;
  uint32_t divisor;
};

Channel channelOf(const Bitmap& bitmap, uint32_t index) {
  if (bitmap.getFormat() == BITMAP_YUY2)
    return {bitmap.getPlane(0), index == 0 ? 0u : index == 1 ? 1u : 3u, index == 0 ? 1u : 2u};
  return {bitmap.getPlane(index), 0, 1};
}

// Row bytes of the picture without borders, for `width` output samples; false: header only.
bool pictureRow(const Channel& c, const uint8_t* row, int width, uint8_t* out) {
  const Plane& p = *c.plane;
  if (p.getPixelSize() == 1) {
    std::memcpy(out, row, size_t(width));
  } else if (p.getFormat() == 5) {
    for (int i = 0; i < width; ++i) out[i] = row[c.offset + 2 * c.divisor * i];
  } else if (p.getFormat() == 19) {
    for (int x = 0; x < width; ++x) out[x] = clampToByte(readSample16(row, x));
  } else if (p.getFormat() == 37 || p.getFormat() == 22) {
    for (int x = 0; x < width; ++x) out[x] = clampToByte((readSample16(row, x) >> 4) + 128);
  } else if (p.getPixelSize() == 2) {
    for (int x = 0; x < width; ++x) out[x] = clampToByte(readSample16(row, x) + 128);
  } else {
    return false;
  }
  return true;
}

// Row bytes with the side borders, from 16 pixels left of column 0; false: header only.
bool borderedRow(const Channel& c, const uint8_t* row, int width, uint8_t* out) {
  const Plane& p = *c.plane;
  const uint8_t* left = row - 16 * int(p.getPixelSize());
  if (p.getPixelSize() == 1) {
    std::memcpy(out, left, size_t(width));
  } else if (p.getFormat() == 5) {
    for (int i = 0; i < width; ++i) out[i] = left[c.offset + 2 * c.divisor * i];
  } else if (p.getPixelSize() == 2) {
    for (int x = 0; x < width; ++x) out[x] = left[2 * x];
  } else {
    return false;
  }
  return true;
}

template <typename RowFn>
int writeChannel(const char* filename, const Channel& c, int width, int firstRow, int rows, RowFn rowFn) {
  FILE* file = std::fopen(filename, "wb");
  if (file == nullptr) return 0;
  std::fprintf(file, "P5\n%d %d\n%d\n", width, rows, 255);
  LeakArray<uint8_t> line{static_cast<size_t>(width)};
  for (int y = firstRow; y < firstRow + rows; ++y) {
    if (!rowFn(c, c.plane->getRow(y), width, line.data())) break;
    std::fwrite(line.data(), 1, size_t(width), file);
  }
  std::fclose(file);
  return 1;
}

}  // namespace

int Bitmap::writePGM(const Bitmap& bitmap, const char* filename, uint32_t index) {
  const Channel c = channelOf(bitmap, index);
  const int width = int(c.plane->getWidth() / c.divisor);
  return writeChannel(filename, c, width, 0, int(c.plane->getHeight()), pictureRow);
}

int Bitmap::writePGMWithBorders(const char* filename, uint32_t index) const {
  const Channel c = channelOf(*this, index);
  const Plane& p = *c.plane;
  // A plane over a caller's buffer has no margins to read.
  if (p.m_ptrAllocatedData == nullptr || p.m_ptrAllocatedData == p.m_ptrRealData) return 0;
  const int width = int((p.getWidth() + 32) / c.divisor);
  return writeChannel(filename, c, width, -8, int(p.getHeight()) + 16, borderedRow);
}
