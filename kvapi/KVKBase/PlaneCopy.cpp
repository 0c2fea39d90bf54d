// PlaneCopy.cpp - copying whole planes and rectangles between planes.
#include <cstring>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/PlaneSampleAccess.h"
#include "kvapi/KVKBase/kernels/StreamCopyRows.h"
#include "kvapi/KVKBase/useSimdKernels.h"

// Copies samples between planes, whole or by rectangle, converting between 1-byte and 2-byte
// samples when the pixel sizes differ. copyFrom aligns both planes at their upper left corner and
// picks the widest copy that the pitches allow. copyRegion goes row by row from top to bottom,
// while moveRegion chooses its row order so that source and destination may overlap in one plane.
// Both rectangle methods leave it to the caller to keep the rectangle inside the two planes.
void Plane::copyFrom(const Plane& source) {
  if (m_pixelSize == source.m_pixelSize) {
    const uint32_t w = m_width < source.m_width ? m_width : source.m_width;
    const uint32_t h = m_height < source.m_height ? m_height : source.m_height;
    const uint32_t n = w * m_pixelSize;
    // The kernel rounds rows up; it may run into the margins but never over pixels of a wider plane.
    const bool kernelFits = m_width <= source.m_width || streamCopyRowBytes(n, static_cast<int32_t>(source.m_pitch),
                                                                            static_cast<int32_t>(m_pitch)) == n;
    if (useSimdKernels && m_pitch % 8 == 0 && source.m_pitch % 8 == 0 && kernelFits) {
      mmxStreamCopyRows(source.m_rowTable[0], static_cast<int32_t>(source.m_pitch), m_rowTable[0],
                        static_cast<int32_t>(m_pitch), n, h);
    } else if (m_pitch == source.m_pitch && m_height == source.m_height && m_width == source.m_width) {
      // With equal pitch and size one memcpy takes the rows together with their margins, which
      // relies on the rows lying one after another from row 0.
      std::memcpy(m_rowTable[0], source.m_rowTable[0], size_t{m_pitch} * m_height);
    } else {
      for (uint32_t y = 0; y < h; ++y) std::memcpy(m_rowTable[y], source.m_rowTable[y], n);
    }
  } else if (m_pixelSize == 1 && source.m_pixelSize == 2) {
    // Both converting branches run over the size of this plane, so the source must be at least as
    // wide and high. Narrowing saturates: 300 becomes 255 and -5 becomes 0.
    for (uint32_t y = 0; y < m_height; ++y)
      for (uint32_t x = 0; x < m_width; ++x) m_rowTable[y][x] = clampToByte(readSample16(source.m_rowTable[y], x));
  } else if (m_pixelSize == 2 && source.m_pixelSize == 1) {
    for (uint32_t y = 0; y < m_height; ++y)
      for (uint32_t x = 0; x < m_width; ++x) writeSample16(m_rowTable[y], x, source.m_rowTable[y][x]);
  }
}

void Plane::copyRegion(const Plane& source, int x0, int y0, int x1, int y1, int dx, int dy) {
  if (x0 >= x1 || y0 >= y1) return;
  const int w = x1 - x0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* in = source.m_rowTable[y] + ptrdiff_t{x0} * source.m_pixelSize;
    uint8_t* out = m_rowTable[dy + (y - y0)] + ptrdiff_t{dx} * m_pixelSize;
    if (m_pixelSize == source.m_pixelSize) {
      std::memcpy(out, in, size_t(w) * m_pixelSize);
    } else if (m_pixelSize == 2 && source.m_pixelSize == 1) {
      for (int x = 0; x < w; ++x) writeSample16(out, x, in[x]);
    } else if (m_pixelSize == 1 && source.m_pixelSize == 2) {
      // Takes the first byte of each 2-byte sample without the clamping of copyFrom; on a
      // little-endian machine 300 gives 44.
      for (int x = 0; x < w; ++x) out[x] = in[2 * x];
    } else {
      return;
    }
  }
}

void Plane::moveRegion(const Plane& source, int x0, int y0, int x1, int y1, int dx, int dy) {
  if (m_pixelSize != source.m_pixelSize || x0 >= x1 || y0 >= y1) return;
  const size_t rowBytes = size_t(x1 - x0) * source.m_pixelSize;
  const auto moveRow = [&](int y) {
    std::memmove(m_rowTable[dy + (y - y0)] + ptrdiff_t{dx} * m_pixelSize,
                 source.m_rowTable[y] + ptrdiff_t{x0} * source.m_pixelSize, rowBytes);
  };
  // Within one plane each row must be read before it is overwritten. Moving rows 2 to 5 down to 4
  // starts with 5 to 7 and 4 to 6; starting at the top would overwrite row 4 before it was read.
  // Overlap inside a row is left to memmove.
  if (dy <= y0) {
    for (int y = y0; y < y1; ++y) moveRow(y);
  } else {
    for (int y = y1 - 1; y >= y0; --y) moveRow(y);
  }
}
