// RgbToYCbCr_scalar.cpp - reference RGB to YCbCr conversion, one pair of pixels at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/colour/RgbToYCbCr.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Channels are held as int so that the signed products below do not wrap.
struct Rgb {
  int r, g, b;
};

// Only the channel order is settled here; the ignored fourth byte of 32-bit pixels is never read.
Rgb readPixel(const uint8_t* p, RgbSourceLayout layout) {
  const bool redFirst = layout == RgbSourceLayout::kRgbx || layout == RgbSourceLayout::kRgb;
  return redFirst ? Rgb{p[0], p[1], p[2]} : Rgb{p[2], p[1], p[0]};
}

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One term of the precise set: v x c / 16384 rounded down.
int term(int v, int c) { return (4 * v * c) >> 16; }

// The fields stand in packed byte order, and convertPair fills them by position, so reordering
// them would mix up luma and chroma.
struct Pair {
  uint8_t y0, cb, y1, cr;
};

// Here a is the even pixel and b the odd one. Chroma is taken from single pixels, not averaged,
// and the two sets choose opposite pixels: precise takes Cb from b and Cr from a, fast takes Cb
// from a and Cr from b.
Pair convertPair(Rgb a, Rgb b, bool precise) {
  if (precise) {
    auto luma = [](Rgb p) { return clampByte(term(p.b, 1604) + term(p.g, 8260) + term(p.r, 4207) + 16); };
    // Rounding each term down pulls the sums slightly low: white gives Cb = 111 - 75 - 38 + 128 =
    // 126, not 128.
    return {luma(a), clampByte(term(b.b, 7196) + term(b.g, -4768) + term(b.r, -2428) + 128), luma(b),
            clampByte(term(a.r, 7196) + term(a.g, -6026) + term(a.b, -1170) + 128)};
  }
  // Here the whole sum is shifted once: white gives 28305 >> 7 = 221, plus 16 is 237.
  auto luma = [](Rgb p) { return clampByte(((33 * p.r + 65 * p.g + 13 * p.b) >> 7) + 16); };
  return {luma(a), clampByte(((-19 * a.r - 37 * a.g + 56 * a.b) >> 7) + 128), luma(b),
          clampByte(((56 * b.r - 47 * b.g - 9 * b.b) >> 7) + 128)};
}

}  // namespace

void convertRgbToYCbCr_scalar(const uint8_t* src, int32_t srcPitch, const YCbCrTarget& dst, uint32_t pairs,
                              uint32_t rows, RgbSourceLayout layout, bool precise) {
  const uint32_t bytes = layout == RgbSourceLayout::kBgrx || layout == RgbSourceLayout::kRgbx ? 4 : 3;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = areaRow(src, srcPitch, r);
    uint8_t* y = areaRow(dst.y, dst.yPitch, r);
    // Packed targets carry no chroma planes, so no row addresses are worked out for them.
    uint8_t* cb = dst.packed ? nullptr : areaRow(dst.cb, dst.chromaPitch, r);
    uint8_t* cr = dst.packed ? nullptr : areaRow(dst.cr, dst.chromaPitch, r);
    for (uint32_t k = 0; k < pairs; ++k) {
      // A pair spans 2 x bytes of source: with 3-byte pixels, pair 3 reads from bytes 18 and 21.
      const Pair p =
          convertPair(readPixel(in + 2 * k * bytes, layout), readPixel(in + (2 * k + 1) * bytes, layout), precise);
      if (dst.packed) {
        y[4 * k] = p.y0, y[4 * k + 1] = p.cb, y[4 * k + 2] = p.y1, y[4 * k + 3] = p.cr;
      } else {
        y[2 * k] = p.y0, y[2 * k + 1] = p.y1, cb[k] = p.cb, cr[k] = p.cr;
      }
    }
  }
}
