// ConverterPlanes.h - row access and the centred common area shared by the pixel converters.
//
// Thread safety: pure functions over bitmaps the caller owns; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "kvapi/KVKBase/Bitmap.h"

// Row y of plane `plane` of `bitmap`, as samples of type T.
template <typename T = uint8_t>
inline T* planeRow(const Bitmap& bitmap, uint32_t plane, int y) {
  return reinterpret_cast<T*>(bitmap.m_planes[plane]->getRow(y));
}

inline int32_t planePitch(const Bitmap& bitmap, uint32_t plane) {
  return static_cast<int32_t>(bitmap.m_planes[plane]->getPitch());
}

// The part of a source that a converter into planar YCbCr 4:2:2 covers when the sizes differ: the
// common area centred in the larger of the two, per direction.
struct CentredArea {
  uint32_t srcX = 0, srcY = 0;                  // first source pixel
  uint32_t dstX = 0, dstChromaX = 0, dstY = 0;  // first Y sample, first chroma sample, first row
  uint32_t width = 0, rows = 0;
};

// The centred common area of src and dst. A packed YCbCr source starts on a pair.
CentredArea centredArea(const Bitmap& src, const Bitmap& dst, bool packedSource);

// The destination samples right of a centred common area that a converter stepping in groups of
// 8 pixels would overwrite: kept on construction, put back by restore().
class RightOfArea {
 public:
  RightOfArea(Bitmap& dst, const CentredArea& area);
  void restore();

 private:
  struct Run {
    uint32_t plane, first, count;
  };
  Bitmap& dst;
  const CentredArea area;
  Run runs[3];
  std::unique_ptr<uint8_t[]> saved;
};

// True when every plane of the bitmap owns margins round its pixels (a bitmap over a caller's
// frame buffer has none).
bool hasMargins(const Bitmap& bitmap);

// An owning copy of `bitmap` with margins, with its pixels (withPixels) or zeroed.
std::unique_ptr<Bitmap> copyWithMargins(const Bitmap& bitmap, bool withPixels);

// Copies the pixels of every plane of `from` into the same plane of `to`, row by row, nothing
// past a row's last pixel. REQUIRES: equal formats and sizes.
void copyPixelsExactly(const Bitmap& from, Bitmap& to);

// Runs convert(src, dst). The converters step in pairs of pixels and rows and their kernels in
// groups of 8 pixels, so when either bitmap has no margins and its size is not whole steps, the
// conversion runs on copies with margins and only the destination's pixels are copied back.
template <typename Convert>
void convertWithinBounds(const Bitmap& src, Bitmap& dst, Convert convert) {
  const bool whole = src.m_width % 8 == 0 && src.m_height % 2 == 0 && dst.m_width % 8 == 0 && dst.m_height % 2 == 0;
  if (whole || (hasMargins(src) && hasMargins(dst))) {
    convert(src, dst);
    return;
  }
  const std::unique_ptr<Bitmap> source = hasMargins(src) ? nullptr : copyWithMargins(src, true);
  const std::unique_ptr<Bitmap> target = hasMargins(dst) ? nullptr : copyWithMargins(dst, true);
  convert(source ? *source : src, target ? *target : dst);
  if (target) copyPixelsExactly(*target, dst);
}
