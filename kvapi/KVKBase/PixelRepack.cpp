// PixelRepack.cpp - the repacking converters between YCbCr layouts and RGB byte orders.
#include "kvapi/KVKBase/PixelRepack.h"

#include <algorithm>
#include <cmath>

#include "kvapi/KVKBase/ConverterPlanes.h"
#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace {

// Converts between packed and planar YCbCr, 8-bit and 16-bit samples, and RGB byte orders, mostly
// by moving samples. The functions ending in Stepped do the work in pairs of pixels or rows and
// may pass an odd edge, so the public functions at the end call them through convertWithinBounds,
// which substitutes copies with margins where needed. A signed flag becomes an offset of 128,
// subtracted on the way to 16 bits and added on the way back. The RGB converters go pixel by pixel
// and need no such wrapper.
int offsetOf(uint8_t flag) { return flag ? 128 : 0; }
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Calls f(x) for the first pixel of every pair of a row of `width` pixels.
template <typename F>
void forPairs(uint32_t width, F f) {
  // A width of 5 gives x = 0, 2 and 4, and the last call also touches pixel 5, one past the row.
  for (uint32_t x = 0; x < width; x += 2) f(x);
}

// Calls f(r) for the first row of every pair of rows.
template <typename F>
void forRowPairs(uint32_t height, F f) {
  // A height of 5 ends with r = 4, whose partner, row 5, lies below the picture.
  for (uint32_t r = 0; r < height; r += 2) f(static_cast<int>(r));
}

// Per pixel of a 3-byte plane 0: f(in, out).
template <typename F>
void forPixels24(const Bitmap& src, const Bitmap& dst, F f) {
  // The source's size sets both loops, so the destination must be at least as large.
  for (uint32_t y = 0; y < src.m_height; ++y) {
    const uint8_t* in = planeRow(src, 0, int(y));
    uint8_t* out = planeRow(dst, 0, int(y));
    for (uint32_t x = 0; x < src.m_width; ++x) f(in + 3 * x, out + 3 * x);
  }
}

void compYCbCrToYCbCrStepped(const Bitmap& src, Bitmap& dst) {
  if (useSimdKernels) {
    // One chroma pitch is passed for both planes, so Cb and Cr of the source must have equal
    // pitches.
    mmxPlanarToYCbCr(planeRow(src, 0, 0), planeRow(src, 1, 0), planeRow(src, 2, 0), planePitch(src, 0),
                     planePitch(src, 1), planeRow(dst, 0, 0), planePitch(dst, 0), dst.m_width, dst.m_height);
    return;
  }
  for (uint32_t y = 0; y < dst.m_height; ++y) {
    const uint8_t *ly = planeRow(src, 0, int(y)), *cb = planeRow(src, 1, int(y)), *cr = planeRow(src, 2, int(y));
    uint8_t* out = planeRow(dst, 0, int(y));
    forPairs(dst.m_width, [&](uint32_t x) {
      // Four bytes carry two pixels: x = 2 fills bytes 4 to 7 with ly[2], cb[1], ly[3] and cr[1].
      out[2 * x] = ly[x], out[2 * x + 1] = cb[x / 2], out[2 * x + 2] = ly[x + 1], out[2 * x + 3] = cr[x / 2];
    });
  }
}

void yCbCrToCompYCbCrStepped(const Bitmap& src, Bitmap& dst) {
  // The packed flag keeps srcX even. An odd start would begin at the second Y of a group and swap
  // Cb with Cr.
  const CentredArea a = centredArea(src, dst, true);
  const uint8_t* in = planeRow(src, 0, int(a.srcY)) + 2 * a.srcX;
  uint8_t* y = planeRow(dst, 0, int(a.dstY)) + a.dstX;
  uint8_t* cb = planeRow(dst, 1, int(a.dstY)) + a.dstChromaX;
  uint8_t* cr = planeRow(dst, 2, int(a.dstY)) + a.dstChromaX;
  // The pitch of plane 1 also steps through plane 2, so both chroma planes must share it.
  const int32_t inPitch = planePitch(src, 0), yPitch = planePitch(dst, 0), cPitch = planePitch(dst, 1);
  // This must come before either path writes: the kernel works in groups of 8 pixels, and the
  // portable loop writes one extra luma sample for an odd width.
  RightOfArea border(dst, a);
  if (useSimdKernels) {
    mmxYCbCrToPlanar(in, inPitch, y, cb, cr, yPitch, cPitch, a.width, a.rows);
  } else {
    for (uint32_t r = 0; r < a.rows; ++r) {
      // Widening to 64 bits keeps pitch times row from overflowing an int in large pictures.
      const uint8_t* p = in + int64_t{inPitch} * r;
      uint8_t *ry = y + int64_t{yPitch} * r, *rcb = cb + int64_t{cPitch} * r, *rcr = cr + int64_t{cPitch} * r;
      forPairs(a.width, [&](uint32_t x) {
        ry[x] = p[2 * x], rcb[x / 2] = p[2 * x + 1], ry[x + 1] = p[2 * x + 2], rcr[x / 2] = p[2 * x + 3];
      });
    }
  }
  // Puts back the samples right of the area, so the destination's border looks as it did before
  // the call.
  border.restore();
}

void yCbCrToCompYCbCr_420Stepped(const Bitmap& src, Bitmap& dst) {
  forRowPairs(src.m_height, [&](int r) {
    const uint8_t *a = planeRow(src, 0, r), *b = planeRow(src, 0, r + 1);
    uint8_t *y0 = planeRow(dst, 0, r), *y1 = planeRow(dst, 0, r + 1);
    uint8_t *cb = planeRow(dst, 1, r / 2), *cr = planeRow(dst, 2, r / 2);
    forPairs(src.m_width, [&](uint32_t x) {
      y0[x] = a[2 * x], y0[x + 1] = a[2 * x + 2], y1[x] = b[2 * x], y1[x + 1] = b[2 * x + 2];
      // The sum is formed as int, so it cannot overflow a byte: 101 and 104 give 205 / 2 = 102.
      cb[x / 2] = static_cast<uint8_t>((a[2 * x + 1] + b[2 * x + 1]) / 2);
      cr[x / 2] = static_cast<uint8_t>((a[2 * x + 3] + b[2 * x + 3]) / 2);
    });
  });
}

void compYCbCr_420ToYCbCrStepped(const Bitmap& src, Bitmap& dst) {
  forRowPairs(src.m_height, [&](int r) {
    const uint8_t *cb = planeRow(src, 1, r / 2), *cr = planeRow(src, 2, r / 2);
    // Both rows of the pair read the same chroma row, so the vertical chroma detail averaged away
    // by the opposite conversion does not come back.
    for (int row = r; row < r + 2; ++row) {
      const uint8_t* y = planeRow(src, 0, row);
      uint8_t* out = planeRow(dst, 0, row);
      forPairs(src.m_width, [&](uint32_t x) {
        out[2 * x] = y[x], out[2 * x + 1] = cb[x / 2], out[2 * x + 2] = y[x + 1], out[2 * x + 3] = cr[x / 2];
      });
    }
  });
}

void yCbCrToCompYCbCr16Stepped(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  const int lo = offsetOf(lumaSigned), co = offsetOf(chromaSigned);
  for (uint32_t r = 0; r < src.m_height; ++r) {
    const uint8_t* in = planeRow(src, 0, int(r));
    int16_t *y = planeRow<int16_t>(dst, 0, int(r)), *cb = planeRow<int16_t>(dst, 1, int(r)),
            *cr = planeRow<int16_t>(dst, 2, int(r));
    forPairs(src.m_width, [&](uint32_t x) {
      // With the flag set, a luma byte of 16 is stored as -112; without it, as 16.
      y[x] = int16_t(in[2 * x] - lo), y[x + 1] = int16_t(in[2 * x + 2] - lo);
      cb[x / 2] = int16_t(in[2 * x + 1] - co), cr[x / 2] = int16_t(in[2 * x + 3] - co);
    });
  }
}

void yCbCrToCompYCbCr16_420Stepped(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  const int lo = offsetOf(lumaSigned), co = offsetOf(chromaSigned);
  forRowPairs(src.m_height, [&](int r) {
    const uint8_t *a = planeRow(src, 0, r), *b = planeRow(src, 0, r + 1);
    int16_t *y0 = planeRow<int16_t>(dst, 0, r), *y1 = planeRow<int16_t>(dst, 0, r + 1);
    int16_t *cb = planeRow<int16_t>(dst, 1, r / 2), *cr = planeRow<int16_t>(dst, 2, r / 2);
    forPairs(src.m_width, [&](uint32_t x) {
      y0[x] = int16_t(a[2 * x] - lo), y0[x + 1] = int16_t(a[2 * x + 2] - lo);
      y1[x] = int16_t(b[2 * x] - lo), y1[x + 1] = int16_t(b[2 * x + 2] - lo);
      // The offset is removed twice before halving, which decides the rounding: 100 and 101 with
      // offset 128 give (201 - 256) / 2 = -27, while averaging first would give 100 - 128 = -28.
      cb[x / 2] = int16_t((a[2 * x + 1] + b[2 * x + 1] - 2 * co) / 2);
      cr[x / 2] = int16_t((a[2 * x + 3] + b[2 * x + 3] - 2 * co) / 2);
    });
  });
}

void compYCbCr16ToYCbCrStepped(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  const int lo = offsetOf(lumaSigned), co = offsetOf(chromaSigned);
  for (uint32_t r = 0; r < src.m_height; ++r) {
    const int16_t *y = planeRow<int16_t>(src, 0, int(r)), *cb = planeRow<int16_t>(src, 1, int(r)),
                  *cr = planeRow<int16_t>(src, 2, int(r));
    uint8_t* out = planeRow(dst, 0, int(r));
    forPairs(src.m_width, [&](uint32_t x) {
      // The cast keeps the low byte and does not saturate: 200 + 128 = 328 becomes 72. Samples
      // made by the matching forward conversion with the same flags return to their old values.
      out[2 * x] = uint8_t(y[x] + lo), out[2 * x + 2] = uint8_t(y[x + 1] + lo);
      out[2 * x + 1] = uint8_t(cb[x / 2] + co), out[2 * x + 3] = uint8_t(cr[x / 2] + co);
    });
  }
}

void compYCbCr16_420ToYCbCrStepped(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  const int lo = offsetOf(lumaSigned), co = offsetOf(chromaSigned);
  forRowPairs(src.m_height, [&](int r) {
    const int16_t *cb = planeRow<int16_t>(src, 1, r / 2), *cr = planeRow<int16_t>(src, 2, r / 2);
    for (int row = r; row < r + 2; ++row) {
      const int16_t* y = planeRow<int16_t>(src, 0, row);
      uint8_t* out = planeRow(dst, 0, row);
      forPairs(src.m_width, [&](uint32_t x) {
        // Unlike the 4:2:2 version, this one saturates: 200 + 128 = 328 becomes 255, and -140 +
        // 128 = -12 becomes 0.
        out[2 * x] = clampByte(y[x] + lo), out[2 * x + 2] = clampByte(y[x + 1] + lo);
        out[2 * x + 1] = clampByte(cb[x / 2] + co), out[2 * x + 3] = clampByte(cr[x / 2] + co);
      });
    }
  });
}
}  // namespace

void compYCbCrToCompYCbCr16_420(const Bitmap& src, Bitmap& dst) {
  // copyFrom widens here, as plane 0 goes from bytes to 2-byte samples.
  dst.m_planes[0]->copyFrom(*src.m_planes[0]);
  for (uint32_t plane = 1; plane < 3; ++plane)
    for (uint32_t r = 0; r < src.m_height / 2; ++r) {
      // Odd chroma rows are dropped: output rows 0, 1 and 2 come from source rows 0, 2 and 4.
      const uint8_t* in = planeRow(src, plane, int(2 * r));
      int16_t* out = planeRow<int16_t>(dst, plane, int(r));
      for (uint32_t x = 0; x < src.m_width / 2; ++x) out[x] = in[x];
    }
}

void compYCbCr16_420ToCompYCbCr(const Bitmap& src, Bitmap& dst) {
  // The same call in the other direction narrows 2-byte samples to bytes and clamps them.
  dst.m_planes[0]->copyFrom(*src.m_planes[0]);
  for (uint32_t plane = 1; plane < 3; ++plane) {
    const Plane& chroma = *src.m_planes[plane];
    for (uint32_t r = 0; r < chroma.getHeight(); ++r) {
      const int16_t* in = planeRow<int16_t>(src, plane, int(r));
      uint8_t* even = planeRow(dst, plane, int(2 * r));
      uint8_t* odd = planeRow(dst, plane, int(2 * r + 1));
      for (uint32_t x = 0; x < chroma.getWidth(); ++x) even[x] = clampByte(in[x]);
      // Copying the finished even row saves clamping the same samples twice.
      std::copy(even, even + chroma.getWidth(), odd);
    }
  }
}

void bgr24ToRgb24(const Bitmap& src, Bitmap& dst) {
  // in[0] is read after out[0] is written, so source and destination must not share pixels; in
  // place, the first byte would be lost.
  forPixels24(src, dst, [](const uint8_t* in, uint8_t* out) { out[0] = in[2], out[1] = in[1], out[2] = in[0]; });
}

// Exchanging bytes 0 and 2 is its own inverse, so one loop serves both directions.
void rgb24ToBgr24(const Bitmap& src, Bitmap& dst) { bgr24ToRgb24(src, dst); }

void bgr24ToPlanarRgb(const Bitmap& src, Bitmap& dst) {
  for (uint32_t y = 0; y < src.m_height; ++y) {
    const uint8_t* in = planeRow(src, 0, int(y));
    uint8_t *r = planeRow(dst, 0, int(y)), *g = planeRow(dst, 1, int(y)), *b = planeRow(dst, 2, int(y));
    // Plane 0 takes byte 2 and plane 2 takes byte 0, because the packed order is the reverse of
    // the plane order.
    for (uint32_t x = 0; x < src.m_width; ++x) r[x] = in[3 * x + 2], g[x] = in[3 * x + 1], b[x] = in[3 * x];
  }
}

void planarRgbToBgr24(const Bitmap& src, Bitmap& dst) {
  for (uint32_t y = 0; y < src.m_height; ++y) {
    const uint8_t *r = planeRow(src, 0, int(y)), *g = planeRow(src, 1, int(y)), *b = planeRow(src, 2, int(y));
    uint8_t* out = planeRow(dst, 0, int(y));
    for (uint32_t x = 0; x < src.m_width; ++x) out[3 * x] = b[x], out[3 * x + 1] = g[x], out[3 * x + 2] = r[x];
  }
}

void pack24To555(const Bitmap& src, Bitmap& dst) {
  for (uint32_t y = 0; y < src.m_height; ++y) {
    const uint8_t* in = planeRow(src, 0, int(y));
    uint16_t* out = planeRow<uint16_t>(dst, 0, int(y));
    for (uint32_t x = 0; x < src.m_width; ++x) {
      const uint8_t* p = in + 3 * x;
      // Bytes 255, 128 and 8 give 31, 16 and 1, packed as 31 + 512 + 1024 = 1567. Bit 15 stays
      // clear.
      out[x] = static_cast<uint16_t>((p[0] >> 3) | ((p[1] >> 3) << 5) | ((p[2] >> 3) << 10));
    }
  }
}

void applyGamma24(const Bitmap& src, Bitmap& dst, float gamma) {
  forPixels24(src, dst, [gamma](const uint8_t* in, uint8_t* out) {
    // The cast truncates: with gamma 0.5, byte 64 gives 127.75 and is stored as 127. gamma must
    // not be negative, since results would then exceed 255.
    for (int i = 0; i < 3; ++i)
      out[i] = static_cast<uint8_t>(static_cast<int>(255.0 * std::pow(in[i] / 255.0, double{gamma})));
  });
}

// Bitmaps over a caller's frame buffer have no margins for the pair and group steps.
void compYCbCrToYCbCr(const Bitmap& src, Bitmap& dst) {
  // A 720 x 486 pair runs directly. At 724 x 486 the width is no multiple of 8, so a bitmap
  // without margins is replaced by a copy.
  convertWithinBounds(src, dst, [&](const Bitmap& s, Bitmap& d) { compYCbCrToYCbCrStepped(s, d); });
}
void yCbCrToCompYCbCr(const Bitmap& src, Bitmap& dst) {
  // The temporary destination starts with the real one's pixels, so the border outside the centred
  // area survives the copy back.
  convertWithinBounds(src, dst, [&](const Bitmap& s, Bitmap& d) { yCbCrToCompYCbCrStepped(s, d); });
}
void yCbCrToCompYCbCr_420(const Bitmap& src, Bitmap& dst) {
  convertWithinBounds(src, dst, [&](const Bitmap& s, Bitmap& d) { yCbCrToCompYCbCr_420Stepped(s, d); });
}
void compYCbCr_420ToYCbCr(const Bitmap& src, Bitmap& dst) {
  // An even height matters as much as the width, because the loop writes two rows for each chroma
  // row.
  convertWithinBounds(src, dst, [&](const Bitmap& s, Bitmap& d) { compYCbCr_420ToYCbCrStepped(s, d); });
}
void yCbCrToCompYCbCr16(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  // Capturing the flags by reference is enough, as convertWithinBounds calls the lambda before it
  // returns.
  convertWithinBounds(src, dst,
                      [&](const Bitmap& s, Bitmap& d) { yCbCrToCompYCbCr16Stepped(s, d, lumaSigned, chromaSigned); });
}
void yCbCrToCompYCbCr16_420(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  convertWithinBounds(
      src, dst, [&](const Bitmap& s, Bitmap& d) { yCbCrToCompYCbCr16_420Stepped(s, d, lumaSigned, chromaSigned); });
}
void compYCbCr16ToYCbCr(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  convertWithinBounds(src, dst,
                      [&](const Bitmap& s, Bitmap& d) { compYCbCr16ToYCbCrStepped(s, d, lumaSigned, chromaSigned); });
}
void compYCbCr16_420ToYCbCr(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned) {
  // Only the bitmap that lacks margins is copied; the other is used in place.
  convertWithinBounds(
      src, dst, [&](const Bitmap& s, Bitmap& d) { compYCbCr16_420ToYCbCrStepped(s, d, lumaSigned, chromaSigned); });
}
