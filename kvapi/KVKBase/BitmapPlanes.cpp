// BitmapPlanes.cpp - plane-by-plane operations of a bitmap: region copies, margins and the switch
// between the two 16-bit YCbCr layouts.
#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/BitmapRefusal.h"

// Applies whole-picture operations to each plane in turn, converting picture coordinates to plane
// coordinates by the ratio of their sizes. Both copyRect forms pair planes by index, so the source
// needs at least as many planes, in the same order. Empty planes are skipped because the ratio
// would divide by zero. setFormat changes how existing chroma rows are addressed and allocates
// nothing.
void Bitmap::copyRect(const Bitmap& source, int x0, int y0, int x1, int y1, int dx, int dy) {
  for (uint32_t i = 0; i < m_planeCount; ++i) {
    Plane& plane = *m_planes[i];
    if (plane.m_width == 0 || plane.m_height == 0) continue;
    const int sx = static_cast<int>(m_width / plane.m_width);
    const int sy = static_cast<int>(m_height / plane.m_height);
    plane.copyRegion(*source.m_planes[i], x0 / sx, y0 / sy, x1 / sx, y1 / sy, dx / sx, dy / sy);
  }
}

void Bitmap::copyRect(const Bitmap& source, double x0, double y0, double x1, double y1, int dx, int dy) {
  for (uint32_t i = 0; i < m_planeCount; ++i) {
    Plane& plane = *m_planes[i];
    if (plane.m_width == 0 || plane.m_height == 0) continue;
    // The ratio stays fractional where the integer form rounds it down. For width 5 and chroma
    // width 2 it is 2.5, so x = 4 maps to 1, not 2.
    const double rx = static_cast<double>(m_width) / plane.m_width;
    const double ry = static_cast<double>(m_height) / plane.m_height;
    plane.copyRegion(*source.m_planes[i], static_cast<int>(x0 / rx), static_cast<int>(y0 / ry),
                     static_cast<int>(x1 / rx), static_cast<int>(y1 / ry), static_cast<int>(dx / rx),
                     static_cast<int>(dy / ry));
  }
}

void Bitmap::extendBorders(uint32_t n) {
  // Zero, or more than there are planes, means all planes.
  const uint32_t count = n == 0 || n > m_planeCount ? m_planeCount : n;
  for (uint32_t i = 0; i < count; ++i) m_planes[i]->extendBorders();
}

void Bitmap::extendBordersSmooth(uint32_t n) {
  const uint32_t count = n == 0 || n > m_planeCount ? m_planeCount : n;
  // Planes with larger samples are passed over silently.
  for (uint32_t i = 0; i < count; ++i)
    if (m_planes[i]->getPixelSize() == 1) m_planes[i]->extendBordersSmooth();
}

// Returns the format held before the call.
uint32_t Bitmap::setFormat(uint32_t format) {
  if (format == m_format) return format;
  if (m_format == BITMAP_YCBCR422_16 && format == BITMAP_YCBCR420_16) {
    // With twice the pitch, row n of the chroma is the former row 2n. No sample moves, and odd
    // rows are merely skipped.
    for (uint32_t i = 1; i <= 2; ++i) m_planes[i]->m_pitch *= 2;
    m_format = BITMAP_YCBCR420_16;
    return BITMAP_YCBCR422_16;
  }
  if (m_format == BITMAP_YCBCR420_16 && format == BITMAP_YCBCR422_16) {
    for (uint32_t i = 1; i <= 2; ++i) {
      Plane& chroma = *m_planes[i];
      if (chroma.m_pitch >= 2 * chroma.m_width) {
        // The pitch must be halved first, so that duplicateEvenRows works with the 4:2:2 row
        // spacing.
        chroma.m_pitch /= 2;
        Plane::duplicateEvenRows(chroma);
      }
    }
    m_format = BITMAP_YCBCR422_16;
    return BITMAP_YCBCR420_16;
  }
  // Every other change of format ends here.
  refuseInBitmapSwitch("format not handled in Bitmap switch");
}
