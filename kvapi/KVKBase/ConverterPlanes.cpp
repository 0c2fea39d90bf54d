// ConverterPlanes.cpp - the centred common area of two bitmaps and copies with margins.
#include "kvapi/KVKBase/ConverterPlanes.h"

#include <algorithm>
#include <cstring>

// Finds the area two bitmaps share when one is centred on the other, and supplies the saves and
// copies that converters need when they step past a picture's edge. RightOfArea takes its position
// from a CentredArea, stores the destination samples a group of 8 pixels could overrun, and writes
// them back on restore(), so it must be built before the conversion and restored after it. The
// copy helpers serve convertWithinBounds, which asks hasMargins whether a bitmap can take such
// overruns.
CentredArea centredArea(const Bitmap& src, const Bitmap& dst, bool packedSource) {
  CentredArea a;
  if (src.m_height > dst.m_height) {
    a.srcY = (src.m_height - dst.m_height) / 2;
    a.rows = dst.m_height;
  } else {
    a.dstY = (dst.m_height - src.m_height) / 2;
    a.rows = src.m_height;
  }
  if (src.m_width > dst.m_width) {
    a.srcX = (src.m_width - dst.m_width) / 2;
    if (packedSource) a.srcX &= ~1u;  // byte offset 2 x srcX rounded down to a multiple of 4
    a.width = dst.m_width;
  } else {
    a.dstX = (dst.m_width - src.m_width) / 2;
    a.dstChromaX = (dst.m_width - src.m_width) / 4;
    a.width = src.m_width;
  }
  return a;
}

RightOfArea::RightOfArea(Bitmap& dst, const CentredArea& area) : dst(dst), area(area) {
  // A width of 20 steps to 24, so 4 luma samples and 2 samples in each chroma plane are at risk.
  const uint32_t stepped = (area.width + 7) / 8 * 8;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    const uint32_t start = plane == 0 ? area.dstX + area.width : area.dstChromaX + (area.width + 1) / 2;
    const uint32_t end = plane == 0 ? area.dstX + stepped : area.dstChromaX + stepped / 2;
    const uint32_t limit = dst.m_planes[plane]->getWidth();
    // The test against limit comes first because the subtraction is unsigned and would wrap for a
    // start past the plane's width.
    runs[plane] = {plane, start, start < limit ? std::min(end, limit) - start : 0};
  }
  saved.reset(new uint8_t[size_t{runs[0].count + runs[1].count + runs[2].count} * area.rows + 1]);
  uint8_t* p = saved.get();
  for (const Run& run : runs)
    for (uint32_t r = 0; r < area.rows; ++r, p += run.count)
      std::memcpy(p, planeRow(dst, run.plane, int(area.dstY + r)) + run.first, run.count);
}

void RightOfArea::restore() {
  const uint8_t* p = saved.get();
  for (const Run& run : runs)
    for (uint32_t r = 0; r < area.rows; ++r, p += run.count)
      std::memcpy(planeRow(dst, run.plane, int(area.dstY + r)) + run.first, p, run.count);
}

bool hasMargins(const Bitmap& bitmap) {
  for (uint32_t i = 0; i < bitmap.m_planeCount; ++i) {
    const Plane& p = *bitmap.m_planes[i];
    // A plane over borrowed memory has no allocated block, and equal pointers mean there is no
    // space before the first pixel.
    if (p.m_ptrAllocatedData == nullptr || p.m_ptrAllocatedData == p.m_ptrRealData) return false;
  }
  return true;
}

std::unique_ptr<Bitmap> copyWithMargins(const Bitmap& bitmap, bool withPixels) {
  std::unique_ptr<Bitmap> copy(new Bitmap(bitmap.m_format, bitmap.m_width, bitmap.m_height, 0, true, 0, 0));
  if (withPixels) copyPixelsExactly(bitmap, *copy);
  return copy;
}

void copyPixelsExactly(const Bitmap& from, Bitmap& to) {
  for (uint32_t i = 0; i < from.m_planeCount && i < to.m_planeCount; ++i) {
    const Plane& a = *from.m_planes[i];
    // Counting pixels rather than pitch leaves the bytes between rows of a caller's buffer
    // untouched.
    const size_t bytes = size_t{a.getWidth()} * a.getPixelSize();
    for (uint32_t y = 0; y < a.getHeight(); ++y) std::memcpy(to.m_planes[i]->getRow(int(y)), a.getRow(int(y)), bytes);
  }
}
