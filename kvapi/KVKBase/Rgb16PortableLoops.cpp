// Rgb16PortableLoops.cpp - floating-point loops between 16-bit RGB words and YCbCr planes.
#include "kvapi/KVKBase/Rgb16PortableLoops.h"

#include <algorithm>
#include <utility>

#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Converts between 16-bit RGB words and planar YCbCr, with one Cb and one Cr sample for two
// pixels, in double precision. Each public function passes one of the four Word layouts to toRgb16
// or toPlanes, so the place of the colour fields is handled only by pack in one direction and by
// the field extraction in the other. Nothing is kept between calls.
struct Word {
  bool green6;  // 5-6-5
  bool redLow;  // red in bits 0-4
};

constexpr Word k555{false, false}, k555RedFirst{false, true}, k565{true, false}, k565RedFirst{true, true};

// Clamping has to come before the cast, because converting a double outside the range of the type
// is undefined. The cast drops the fraction, so 254.9 gives 254.
uint8_t clampTruncate(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

uint16_t pack(int r, int g, int b, Word w) {
  // After the swap red travels in the low field and blue in the high one, so the shifts below
  // serve both orders.
  if (w.redLow) std::swap(r, b);
  // The masks drop the low bits so that fields cannot overlap: r = 255, g = 128, b = 8 gives
  // 0xF800 | 0x0400 | 0x0001 = 0xFC01. In the 5-5-5 form the same colour is 0x7E01, with the top
  // bit clear.
  if (w.green6) return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
  return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}

void toRgb16(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch,
             int32_t chromaPitch, uint32_t width, uint32_t height, Word w) {
  for (uint32_t row = 0; row < height; ++row) {
    uint16_t* out = areaRow(dst, dstPitch, row);
    const uint8_t *ry = areaRow(y, yPitch, row), *rcb = areaRow(cb, chromaPitch, row),
                  *rcr = areaRow(cr, chromaPitch, row);
    // Pixels go in whole pairs, so a width of 5 reads 6 luma samples and writes 6 words; the rows
    // need room for that.
    for (uint32_t k = 0; 2 * k < width; ++k) {
      const double u = rcb[k] - 128.0, v = rcr[k] - 128.0;
      for (uint32_t x = 2 * k; x < 2 * k + 2; ++x) {
        // Luma 16 gives 0 and luma 235 gives 254.9, so with neutral chroma of 128 the brightest
        // nominal grey is packed from 254.
        const double l = 1.164 * (ry[x] - 16);
        out[x] = pack(clampTruncate(l + 1.596 * v), clampTruncate(l - 0.813 * v - 0.392 * u),
                      clampTruncate(l + 2.017 * u), w);
      }
    }
  }
}

void toPlanes(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
              int32_t chromaPitch, uint32_t width, uint32_t height, Word w) {
  for (uint32_t row = 0; row < height; ++row) {
    const uint16_t* in = areaRow(src, srcPitch, row);
    uint8_t *ry = areaRow(y, yPitch, row), *rcb = areaRow(cb, chromaPitch, row), *rcr = areaRow(cr, chromaPitch, row);
    // A width of 10 touches 16 words, 16 luma samples and 8 samples of each chroma row.
    for (uint32_t x = 0; x < width; x += 8)
      for (uint32_t i = x; i < x + 8; ++i) {
        // Widening leaves the low bits zero, so a full 5-bit field becomes 248, not 255; white in
        // 5-5-5 therefore gives luma 0.859 * 248 + 16 = 229.
        const int low = (in[i] & 0x1F) << 3;
        const int g = w.green6 ? ((in[i] >> 5) & 0x3F) << 2 : ((in[i] >> 5) & 0x1F) << 3;
        // The mask after the shift removes the unused top bit of a 5-5-5 word.
        const int high = ((in[i] >> (w.green6 ? 11 : 10)) & 0x1F) << 3;
        const int r = w.redLow ? low : high, b = w.redLow ? high : low;
        // The brackets fix the order of the floating-point additions; regrouping them could move a
        // sum across an integer and change the truncated byte.
        ry[i] = clampTruncate(((0.257 * r + 0.504 * g) + 0.098 * b) + 16);
        // Pixels 6 and 7 share chroma index 3: Cr comes from 6 and Cb from 7.
        if (i % 2)
          rcb[i / 2] = clampTruncate(((0.439 * b - 0.291 * g) - 0.148 * r) + 128);
        else
          rcr[i / 2] = clampTruncate(((0.439 * r - 0.368 * g) - 0.071 * b) + 128);
      }
  }
}

}  // namespace

void scalarYCbCrPlanarToRgb555(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, height, k555);
}
void scalarYCbCrPlanarToRgb555RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                       const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                       uint32_t height) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, height, k555RedFirst);
}
void scalarYCbCrPlanarToRgb565(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, height, k565);
}
void scalarYCbCrPlanarToRgb565RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                       const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                       uint32_t height) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, height, k565RedFirst);
}

void scalarRgb555ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, height, k555);
}
void scalarRgb555RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                       int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, height, k555RedFirst);
}
void scalarRgb565ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, height, k565);
}
// Here red is in bits 0 to 4 and blue in bits 11 to 15, so toPlanes takes the low field as red.
void scalarRgb565RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                       int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, height, k565RedFirst);
}
