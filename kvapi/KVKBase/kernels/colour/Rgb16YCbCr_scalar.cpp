// Rgb16YCbCr_scalar.cpp - reference 16-bit RGB conversions, one pair of pixels at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Converts pair by pair in plain integers: unpack widens a 16-bit pixel to components for the way
// to the planes, and pack rebuilds one after the colour arithmetic on the way back. The high
// product hp truncates each term on its own, before any sum, and the vector twin has to do the
// same to give equal bytes.
int hp(int v, int c) { return (v * c) >> 16; }
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
int saturate16(int v) { return std::clamp(v, -32768, 32767); }

bool is565(Rgb16Layout l) { return l == Rgb16Layout::k565 || l == Rgb16Layout::k565RedFirst; }
bool redLow(Rgb16Layout l) { return l == Rgb16Layout::k555RedFirst || l == Rgb16Layout::k565RedFirst; }

struct Rgb {
  int r, g, b;
};

// Low bits of a widened field stay zero: 0xFFFF in k565 gives 248, 252, 248, not 255.
Rgb unpack(uint16_t w, Rgb16Layout layout) {
  const int low = (w & 0x1F) << 3;
  const int green = is565(layout) ? ((w >> 5) & 0x3F) << 2 : ((w >> 5) & 0x1F) << 3;
  const int high = is565(layout) ? ((w >> 11) & 0x1F) << 3 : ((w >> 10) & 0x1F) << 3;
  return redLow(layout) ? Rgb{low, green, high} : Rgb{high, green, low};
}

// Exchanging red and blue first lets one formula per field width serve both orders; the masks drop
// the bits that would spill into the neighbouring field.
uint16_t pack(int r, int g, int b, Rgb16Layout layout) {
  if (redLow(layout)) std::swap(r, b);
  if (is565(layout)) return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
  return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}

// White in 5-5-5 (248 for each component) gives 24 + 125 + 63 + 16 = 228.
uint8_t luma(Rgb p) { return clampByte(hp(p.b, 6416) + hp(p.g, 33038) + hp(p.r, 16828) + 16); }

}  // namespace

void convertRgb16ToYCbCr_scalar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows,
                                Rgb16Layout layout) {
  for (uint32_t row = 0; row < rows; ++row) {
    const uint16_t* in = areaRow(src, srcPitch, row);
    uint8_t* ry = areaRow(y, yPitch, row);
    uint8_t* rcb = areaRow(cb, chromaPitch, row);
    uint8_t* rcr = areaRow(cr, chromaPitch, row);
    for (uint32_t k = 0; k < pairs; ++k) {
      const Rgb even = unpack(in[2 * k], layout), odd = unpack(in[2 * k + 1], layout);
      ry[2 * k] = luma(even);
      ry[2 * k + 1] = luma(odd);
      // Each chroma byte comes from one pixel, not from the pair's average: the odd one for Cb,
      // the even one for Cr.
      rcb[k] = clampByte(hp(odd.b, 28784) - hp(odd.g, 19060) - hp(odd.r, 9713) + 128);
      rcr[k] = clampByte(hp(even.r, 28784) - hp(even.g, 24103) - hp(even.b, 4680) + 128);
    }
  }
}

void convertYCbCrToRgb16_scalar(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows,
                                Rgb16Layout layout) {
  for (uint32_t row = 0; row < rows; ++row) {
    uint16_t* out = areaRow(dst, dstPitch, row);
    const uint8_t* ry = areaRow(y, yPitch, row);
    const uint8_t* rcb = areaRow(cb, chromaPitch, row);
    const uint8_t* rcr = areaRow(cr, chromaPitch, row);
    for (uint32_t k = 0; k < pairs; ++k) {
      const int u = rcb[k], v = rcr[k];
      // Chroma 128 makes all four terms zero, so grey stays grey: bu = 256 + 2 - 258, gu = 50 -
      // 50.
      const int gu = hp(u, 25690) - 50, bu = 2 * u + hp(u, 1114) - 258;
      const int rv = v + hp(v, 39059) - 204, gv = hp(v, 53280) - 104;
      for (uint32_t i = 2 * k; i < 2 * k + 2; ++i) {
        // Y 16 gives 16 + 2 - 18 = 0 and Y 235 gives 235 + 38 - 18 = 255; values outside that
        // range are left to the clamp.
        const int yc = ry[i] + hp(ry[i], 10747) - 18;
        // With byte inputs the sums stay between -276 and 534, so saturate16 changes nothing here;
        // it mirrors the saturating vector instructions.
        out[i] = pack(clampByte(saturate16(yc + rv)), clampByte(saturate16(yc - saturate16(gu + gv))),
                      clampByte(saturate16(yc + bu)), layout);
      }
    }
  }
}
