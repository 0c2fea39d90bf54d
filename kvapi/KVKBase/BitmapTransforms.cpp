// BitmapTransforms.cpp - zoom, integer reduction, halving, doubling, the interlace post filter and
// the fixed-point transforms, plane by plane with the chroma planes' sizes.
#include <cstdio>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/ThresholdFilter.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Resizes, filters and does fixed-point arithmetic on whole bitmaps by handing matching planes to
// the Plane operations. The functions here check formats and work out chroma coordinates; the
// sample work happens in Plane and in the threshold filter. Unsuitable formats are handled in
// three ways: Zoom logs and returns, ZoomInto returns silently, and halving, doubling and the post
// filter throw.
constexpr const char* kSourceFile = "kvapi\\KVKBase\\Bitmap";
constexpr int32_t kPostFilterT1 = 27, kPostFilterT2 = 25;

// Throws a pointer, so a handler has to catch JTextError* and not a reference.
void requireYCbCr422(const Bitmap& b) {
  if (b.getFormat() != BITMAP_YCBCR422) throw new JTextError("Format not supported", kSourceFile, __LINE__);
}

// The source's plane count bounds the loop, so self needs at least as many planes.
template <typename Op>
void eachPlane(const Bitmap& first, Bitmap& self, Op op) {
  for (uint32_t i = 0; i < first.getPlaneCount(); ++i) op(*self.getPlane(i), *first.getPlane(i));
}

}  // namespace

void Bitmap::Zoom(const Bitmap& in, Bitmap& out) {
  const int outSize = out.m_planeCount > 0 ? static_cast<int>(out.m_planes[0]->getPixelSize()) : 0;
  // A bitmap without planes counts as pixel size 0 and is refused too. The same message covers
  // differing formats, so it can report a size of 1. The output stays unchanged.
  if (in.m_format != out.m_format || outSize != 1) {
    char text[96];
    std::snprintf(text, sizeof text, "Zoom not done because 'out' PixelSize is not 1 (%d)", outSize);
    log(1, text, kSourceFile, __LINE__, nullptr, nullptr);
    return;
  }
  for (uint32_t i = 0; i < out.m_planeCount; ++i) Plane::resampleBilinear(*in.m_planes[i], *out.m_planes[i]);
}

void Bitmap::ZoomInto(const Bitmap& in, Bitmap& out, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  if (in.m_format != out.m_format || out.m_planeCount == 0 || out.m_planes[0]->getPixelSize() != 1) return;
  const auto reduce = [&](uint32_t i, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Plane::downscaleFiltered(*in.m_planes[i], *out.m_planes[i], int(a), int(b), int(c), int(d));
  };
  if (out.m_format == BITMAP_YCBCR422 || out.m_format == BITMAP_YCBCR420) {
    // Chroma is half as wide in both formats but half as high only in 4:2:0. The window
    // (100,50)-(300,150) becomes (50,50)-(150,150) for 4:2:2 and (50,25)-(150,75) for 4:2:0.
    const uint32_t shiftY = out.m_format == BITMAP_YCBCR420 ? 1 : 0;
    reduce(0, x0, y0, x1, y1);
    for (uint32_t i = 1; i <= 2; ++i) reduce(i, x0 >> 1, y0 >> shiftY, x1 >> 1, y1 >> shiftY);
    return;
  }
  // For other formats the caller's window is not used; each plane gets zeros.
  for (uint32_t i = 0; i < out.m_planeCount; ++i) reduce(i, 0, 0, 0, 0);
}

void Bitmap::HalveSize(const Bitmap& in, Bitmap& out, bool interlaced) {
  requireYCbCr422(in);
  requireYCbCr422(out);
  // Chroma is half the width and is halved again, so the width must divide by four: 720 gives
  // chroma 360 and then 180, while 722 would give 361, which has no even half.
  if (in.m_width % 4 != 0) throw new JTextError("Invalid input width", kSourceFile, __LINE__);
  for (uint32_t i = 0; i < 3; ++i) Plane::halve(*in.m_planes[i], *out.m_planes[i], interlaced);
}

void Bitmap::DoubleSize(const Bitmap& in, Bitmap& out) {
  requireYCbCr422(in);
  requireYCbCr422(out);
  for (uint32_t i = 0; i < 3; ++i) Plane::doubleSize(*in.m_planes[i], *out.m_planes[i]);
}

void Bitmap::PostFilter() {
  requireYCbCr422(*this);
  // The filter takes a single pitch for both chroma planes, so they have to agree. It is given
  // this bitmap's own rows, with no separate output.
  if (m_planes[1]->getPitch() != m_planes[2]->getPitch()) throw new JTextError("Invalid pitch", kSourceFile, __LINE__);
  sse2ThresholdFilter(m_planes[0]->getRow(0), static_cast<int32_t>(m_planes[0]->getPitch()), m_planes[1]->getRow(0),
                      m_planes[2]->getRow(0), static_cast<int32_t>(m_planes[1]->getPitch()),
                      static_cast<int32_t>(m_width), static_cast<int32_t>(m_height), kPostFilterT1, kPostFilterT2);
}

void Bitmap::SetFixed16(const Bitmap& source) {
  eachPlane(source, *this, [](Plane& self, const Plane& s) { self.setFixed16(s); });
}

void Bitmap::SetDifference16(const Bitmap& a, const Bitmap& b) {
  // The first operand sets the plane count; the second operand and this bitmap need at least as
  // many planes.
  for (uint32_t i = 0; i < a.m_planeCount; ++i) m_planes[i]->setDifference16(*a.m_planes[i], *b.m_planes[i]);
}

void Bitmap::SetSumFixed16(const Bitmap& a, const Bitmap& d) {
  for (uint32_t i = 0; i < a.m_planeCount; ++i) m_planes[i]->setSumFixed16(*a.m_planes[i], *d.m_planes[i]);
}

void Bitmap::SetFromFixed16(const Bitmap& source) {
  eachPlane(source, *this, [](Plane& self, const Plane& s) { self.setFromFixed16(s); });
}
