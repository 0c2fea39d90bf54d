// RgbToYCbCrConverters.cpp - RGB to YCbCr bitmap converters: kernels, formula E, centring.
#include "kvapi/KVKBase/RgbToYCbCrConverters.h"

#include <algorithm>

#include "kvapi/KVKBase/ConverterPlanes.h"
#include "kvapi/KVKBase/Rgb16PortableLoops.h"
#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr.h"
#include "kvapi/KVKBase/kernels/colour/RgbToYCbCr.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace {

// Converts RGB bitmaps, stored as 3- or 4-byte pixels, three planes or 16-bit words, to YCbCr with
// one chroma pair for two pixels, planar or packed. The public functions mostly just name a
// kernel, a pixel size and a byte order for a shared routine, which runs the kernel if
// useSimdKernels is set and a portable loop otherwise. Those loops fetch pixels through Reader and
// convert them in pairs with formulaE; planar sources and the 16-bit output use this route in
// either case.
struct Rgb {
  int r, g, b;
};

// Formula E without the chroma offset: luma of each pixel, Cb of the odd one, Cr of the even one.
struct PairE {
  int y0, y1, cb, cr;
};

// The coefficients are scaled by 256 and the shift by 8 removes the scale: white gives 56064 >> 8
// = 219, plus 16 = 235. The shift rounds negative chroma down, so a pure red second pixel gives
// -9675 >> 8 = -38 for Cb.
PairE formulaE(Rgb a, Rgb b) {
  auto luma = [](Rgb p) { return (static_cast<int>(65.738 * p.r + 129.057 * p.g + 25.064 * p.b) >> 8) + 16; };
  return {luma(a), luma(b), static_cast<int>(112.439 * b.b - (37.945 * b.r + 74.494 * b.g)) >> 8,
          static_cast<int>((112.439 * a.r - 94.154 * a.g) - 18.285 * a.b) >> 8};
}

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Pixel x of a source row: 3- or 4-byte pixels with red in byte 0 or 2, or three planes.
struct Reader {
  // Held by reference, so the bitmap must outlive the Reader.
  const Bitmap& src;
  uint32_t bytes;  // 0: planar
  bool redFirst;
  Rgb at(int row, uint32_t x) const {
    // Planes 0, 1 and 2 supply red, green and blue here, and redFirst has no effect.
    if (bytes == 0) return {planeRow(src, 0, row)[x], planeRow(src, 1, row)[x], planeRow(src, 2, row)[x]};
    // With 4-byte pixels the last byte is skipped and never read.
    const uint8_t* p = planeRow(src, 0, row) + bytes * x;
    return redFirst ? Rgb{p[0], p[1], p[2]} : Rgb{p[2], p[1], p[0]};
  }
};

void loopToPlanar(const Reader& in, Bitmap& dst, const CentredArea& a) {
  for (uint32_t r = 0; r < a.rows; ++r) {
    const int sr = int(a.srcY + r), dr = int(a.dstY + r);
    uint8_t* y = planeRow(dst, 0, dr) + a.dstX;
    uint8_t* cb = planeRow(dst, 1, dr) + a.dstChromaX;
    uint8_t* cr = planeRow(dst, 2, dr) + a.dstChromaX;
    // Each step reads and writes two pixels, so an odd width also touches the pixel after the last
    // one.
    for (uint32_t x = 0; x < a.width; x += 2) {
      const PairE p = formulaE(in.at(sr, a.srcX + x), in.at(sr, a.srcX + x + 1));
      y[x] = clampByte(p.y0), y[x + 1] = clampByte(p.y1);
      // The offset is added before clamping; clamping the signed value first would turn all
      // negative chroma into 128.
      cb[x / 2] = clampByte(p.cb + 128), cr[x / 2] = clampByte(p.cr + 128);
    }
  }
}

void loopToPacked(const Reader& in, Bitmap& dst) {
  for (uint32_t r = 0; r < in.src.m_height; ++r) {
    uint8_t* out = planeRow(dst, 0, int(r));
    for (uint32_t x = 0; x < in.src.m_width; x += 2) {
      const PairE p = formulaE(in.at(int(r), x), in.at(int(r), x + 1));
      // Two pixels fill four bytes in the order Y, Cb, Y, Cr: the pair at x = 2 goes to bytes 4 to
      // 7.
      out[2 * x] = clampByte(p.y0), out[2 * x + 1] = clampByte(p.cb + 128);
      out[2 * x + 2] = clampByte(p.y1), out[2 * x + 3] = clampByte(p.cr + 128);
    }
  }
}

using PlanarKernel = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, uint32_t,
                              uint32_t);
using PackedKernel = void (*)(const uint8_t*, int32_t, uint8_t*, int32_t, uint32_t, uint32_t);

void toCompYCbCr(const Bitmap& source, Bitmap& target, PlanarKernel kernel, uint32_t bytes, bool redFirst) {
  // The lambda must use the bitmaps it is handed, not source and target, because
  // convertWithinBounds decides which ones the conversion works on.
  convertWithinBounds(source, target, [&](const Bitmap& src, Bitmap& dst) {
    const CentredArea a = centredArea(src, dst, false);
    if (a.width == 0 || a.rows == 0) return;
    // Built before either path writes and restored after both; built later, it would see pixels
    // that are already converted.
    RightOfArea border(dst, a);
    // The kernel gets pointers already moved to the corner of the area, while the loop gets the
    // area and adds the offsets itself. One chroma pitch is passed for both planes, so Cb and Cr
    // must share it.
    if (useSimdKernels)
      kernel(planeRow(src, 0, int(a.srcY)) + bytes * a.srcX, planePitch(src, 0), planeRow(dst, 0, int(a.dstY)) + a.dstX,
             planeRow(dst, 1, int(a.dstY)) + a.dstChromaX, planeRow(dst, 2, int(a.dstY)) + a.dstChromaX,
             planePitch(dst, 0), planePitch(dst, 1), a.width, a.rows);
    else
      loopToPlanar(Reader{src, bytes, redFirst}, dst, a);
    border.restore();
  });
}

// Does no centring: the source size alone drives both paths, starting at the upper left corner of
// each bitmap.
void toYCbCr(const Bitmap& source, Bitmap& target, PackedKernel kernel, uint32_t bytes, bool redFirst) {
  convertWithinBounds(source, target, [&](const Bitmap& src, Bitmap& dst) {
    if (src.m_width == 0 || src.m_height == 0) return;
    if (!useSimdKernels) return loopToPacked(Reader{src, bytes, redFirst}, dst);
    kernel(planeRow(src, 0, 0), planePitch(src, 0), planeRow(dst, 0, 0), planePitch(dst, 0), src.m_width, src.m_height);
  });
}

using Rgb16Routine = void (*)(const uint16_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, uint32_t,
                              uint32_t);

// Kernel and loop share one signature and must be given for the same word layout, as nothing here
// checks it. The output goes straight to dst, without convertWithinBounds or centring.
void fromRgb16(const Bitmap& src, Bitmap& dst, Rgb16Routine kernel, Rgb16Routine loop) {
  if (src.m_width == 0 || src.m_height == 0) return;
  (useSimdKernels ? kernel : loop)(planeRow<uint16_t>(src, 0, 0), planePitch(src, 0), planeRow(dst, 0, 0),
                                   planeRow(dst, 1, 0), planeRow(dst, 2, 0), planePitch(dst, 0), planePitch(dst, 1),
                                   src.m_width, src.m_height);
}

}  // namespace

// The kernel, the byte count and the flag must agree in each of these calls, since the flag and
// the kernel take turns in deciding the colour order; a mismatch would swap red and blue in only
// one of the two modes.
void rgbToCompYCbCr(const Bitmap& src, Bitmap& dst) { toCompYCbCr(src, dst, mmxRgb32RedFirstToYCbCrPlanar, 4, true); }
void bgrToCompYCbCr(const Bitmap& src, Bitmap& dst) { toCompYCbCr(src, dst, mmxRgb32ToYCbCrPlanar, 4, false); }
void rgb24ToCompYCbCr(const Bitmap& src, Bitmap& dst) { toCompYCbCr(src, dst, mmxRgb24RedFirstToYCbCrPlanar, 3, true); }
void bgr24ToCompYCbCr(const Bitmap& src, Bitmap& dst) { toCompYCbCr(src, dst, mmxRgb24ToYCbCrPlanar, 3, false); }
void rgbToYCbCr(const Bitmap& src, Bitmap& dst) { toYCbCr(src, dst, mmxRgb32RedFirstToYCbCr, 4, true); }
void bgrToYCbCr(const Bitmap& src, Bitmap& dst) { toYCbCr(src, dst, mmxRgb32ToYCbCr, 4, false); }
void rgb24ToYCbCr(const Bitmap& src, Bitmap& dst) { toYCbCr(src, dst, mmxRgb24RedFirstToYCbCr, 3, true); }
void bgr24ToYCbCr(const Bitmap& src, Bitmap& dst) { toYCbCr(src, dst, mmxRgb24ToYCbCr, 3, false); }

// Sets only the size of the area and relies on the offsets that a default CentredArea has, so
// nothing is centred.
void planarRgbToCompYCbCr(const Bitmap& src, Bitmap& dst) {
  CentredArea whole;
  whole.width = src.m_width;
  whole.rows = src.m_height;
  loopToPlanar(Reader{src, 0, true}, dst, whole);
}

void planarRgbToYCbCr(const Bitmap& source, Bitmap& target) {
  convertWithinBounds(source, target, [](const Bitmap& src, Bitmap& dst) { loopToPacked(Reader{src, 0, true}, dst); });
}

void rgbToCompYCbCr16(const Bitmap& source, Bitmap& target, uint8_t chromaUnsigned) {
  convertWithinBounds(source, target, [chromaUnsigned](const Bitmap& src, Bitmap& dst) {
    const Reader in{src, 4, true};
    // A zero flag leaves chroma signed around 0; otherwise it is centred on 128.
    const int offset = chromaUnsigned ? 128 : 0;
    for (uint32_t r = 0; r < src.m_height; ++r) {
      int16_t *y = planeRow<int16_t>(dst, 0, int(r)), *cb = planeRow<int16_t>(dst, 1, int(r)),
              *cr = planeRow<int16_t>(dst, 2, int(r));
      for (uint32_t x = 0; x < src.m_width; x += 2) {
        const PairE p = formulaE(in.at(int(r), x), in.at(int(r), x + 1));
        // Luma is limited to a byte even though it is stored in 16 bits. Chroma needs no clamping,
        // as formulaE yields -112 to 111, or 16 to 239 with the offset.
        y[x] = clampByte(p.y0), y[x + 1] = clampByte(p.y1);
        cb[x / 2] = static_cast<int16_t>(p.cb + offset), cr[x / 2] = static_cast<int16_t>(p.cr + offset);
      }
    }
  });
}

void rgb555ToCompYCbCr(const Bitmap& src, Bitmap& dst) {
  fromRgb16(src, dst, mmxRgb555ToYCbCrPlanar, scalarRgb555ToYCbCrPlanar);
}
// Differs from rgb555ToCompYCbCr only in taking red from the low bits, which both routines passed
// on must agree about.
void rgb555RedFirstToCompYCbCr(const Bitmap& src, Bitmap& dst) {
  fromRgb16(src, dst, mmxRgb555RedFirstToYCbCrPlanar, scalarRgb555RedFirstToYCbCrPlanar);
}
