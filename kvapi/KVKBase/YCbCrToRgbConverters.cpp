// YCbCrToRgbConverters.cpp - YCbCr to RGB bitmap converters: kernels, portable loops, odd widths.
#include "kvapi/KVKBase/YCbCrToRgbConverters.h"

#include <algorithm>

#include "kvapi/KVKBase/ConverterPlanes.h"
#include "kvapi/KVKBase/Rgb16PortableLoops.h"
#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr.h"
#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace {

// Turns YCbCr pictures into RGB by a fixed-point kernel or a portable loop, as useSimdKernels says
// at the time of the call. The public converters at the end only choose a kernel, a formula and a
// byte layout; the shared drivers above them do the walking. In the 24- and 32-bit loops a formula
// yields an Rgb value and put stores it in the destination's byte order. The 16-bit 4:2:0 sources
// take the loop whatever the flag says.
struct Rgb {
  uint8_t r, g, b;
};

// The shift rounds towards minus infinity and the clamp comes before the narrowing: Y = 255
// without colour gives 71241 >> 8 = 278, which would wrap to 22 if cast directly.
uint8_t clampShifted(int v) { return static_cast<uint8_t>(std::clamp(v >> 8, 0, 255)); }

// Y = 16 with neutral chroma gives 0; Y = 235 gives 65279 >> 8 = 254, not 255, since nothing is
// rounded up.
Rgb formulaD(int y, int cb, int cr) {
  const double l = 298.082 * (y - 16), u = cb - 128, v = cr - 128;
  return {clampShifted(static_cast<int>(l + 408.583 * v)),
          clampShifted(static_cast<int>((l - 100.291 * u) - 208.12 * v)),
          clampShifted(static_cast<int>(l + 516.411 * u))};
}

// The factors are those of formula D scaled by 32768 instead of 256, so the shift is 15. The
// largest sums stay far inside 32 bits.
Rgb formulaI(int y, int cb, int cr) {
  const int l = 38154 * (y - 16), u = cb - 128, v = cr - 128;
  auto out = [](int x) { return static_cast<uint8_t>(std::clamp(x >> 15, 0, 255)); };
  return {out(l + 52299 * v), out(l - 12837 * u - 26639 * v), out(l + 66101 * u)};
}

// Destination byte layout: bytes per pixel, red first, and what to do with a 32-bit spare byte.
struct Layout {
  uint32_t bytes;
  bool redFirst;
  bool zeroSpare;
};

// Green is the middle byte in both orders. Unless zeroSpare is set, the fourth byte of a 32-bit
// pixel keeps its old value.
void put(uint8_t* p, Rgb c, Layout l) {
  p[0] = l.redFirst ? c.r : c.b, p[1] = c.g, p[2] = l.redFirst ? c.b : c.r;
  if (l.bytes == 4 && l.zeroSpare) p[3] = 0;
}

// Samples of a planar source: 8-bit 4:2:2 or 16-bit 4:2:0.
template <typename Sample, int kChromaRowShift>
void planarLoop(const Bitmap& src, Bitmap& dst, Layout l) {
  for (uint32_t row = 0; row < src.m_height; ++row) {
    const Sample* y = planeRow<Sample>(src, 0, int(row));
    // With a shift of 1, rows 0 and 1 both read chroma row 0; with 0 every row has its own.
    const Sample* cb = planeRow<Sample>(src, 1, int(row >> kChromaRowShift));
    const Sample* cr = planeRow<Sample>(src, 2, int(row >> kChromaRowShift));
    uint8_t* out = planeRow(dst, 0, int(row));
    for (uint32_t x = 0; x < src.m_width; x += 2) {
      put(out + l.bytes * x, formulaD(y[x], cb[x / 2], cr[x / 2]), l);
      put(out + l.bytes * (x + 1), formulaD(y[x + 1], cb[x / 2], cr[x / 2]), l);
    }
  }
}

// Recomputes only the last column of an odd width: for width 5 that is luma 4 with chroma 2. The
// layout is rebuilt with zeroSpare off, so the spare byte stays as the conversion left it.
void repairOddWidth(const Bitmap& src, Bitmap& dst, Layout l) {
  const uint32_t w = src.m_width;
  if (w % 2 == 0) return;
  for (uint32_t row = 0; row < src.m_height; ++row)
    put(planeRow(dst, 0, int(row)) + l.bytes * (w - 1),
        formulaD(planeRow(src, 0, int(row))[w - 1], planeRow(src, 1, int(row))[w / 2],
                 planeRow(src, 2, int(row))[w / 2]),
        Layout{l.bytes, l.redFirst, false});
}

using PlanarKernel = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                              uint32_t, uint32_t);

// The kernel gets the whole picture in one call and a single chroma pitch, taken from plane 1, so
// the Cb and Cr planes must have equal pitches.
void planarConverter(const Bitmap& source, Bitmap& target, PlanarKernel kernel, Layout l, bool repair) {
  convertWithinBounds(source, target, [&](const Bitmap& src, Bitmap& dst) {
    if (useSimdKernels)
      kernel(planeRow(src, 0, 0), planeRow(src, 1, 0), planeRow(src, 2, 0), planeRow(dst, 0, 0), planePitch(src, 0),
             planePitch(src, 1), planePitch(dst, 0), src.m_width, src.m_height);
    else
      planarLoop<uint8_t, 0>(src, dst, l);
    // Must follow the conversion, which writes the same pixel. After the loop it repeats the same
    // formula D result, so only kernel output can change.
    if (repair) repairOddWidth(src, dst, l);
  });
}

void planar420Converter(const Bitmap& source, Bitmap& target, Layout l) {
  convertWithinBounds(source, target, [l](const Bitmap& src, Bitmap& dst) { planarLoop<int16_t, 1>(src, dst, l); });
}

// The formula matters only in the portable loop. The kernel takes none, so both packed converters
// give the same picture while the flag is set.
void packedConverter(const Bitmap& source, Bitmap& target, Rgb (*formula)(int, int, int)) {
  convertWithinBounds(source, target, [formula](const Bitmap& src, Bitmap& dst) {
    if (useSimdKernels) {
      mmxYCbCrToRgb24RedFirst(planeRow(src, 0, 0), planeRow(dst, 0, 0), planePitch(src, 0), planePitch(dst, 0), 0,
                              src.m_width, 0, src.m_height);
      return;
    }
    for (uint32_t row = 0; row < src.m_height; ++row) {
      const uint8_t* in = planeRow(src, 0, int(row));
      uint8_t* out = planeRow(dst, 0, int(row));
      for (uint32_t x = 0; x < src.m_width; x += 2) {
        // Four bytes hold two pixels as Y0, Cb, Y1, Cr, so the pair at x = 6 starts at source byte
        // 12 and goes to destination byte 18.
        const uint8_t* pair = in + 2 * x;
        put(out + 3 * x, formula(pair[0], pair[1], pair[3]), Layout{3, true, false});
        put(out + 3 * x + 3, formula(pair[2], pair[1], pair[3]), Layout{3, true, false});
      }
    }
  });
}

using Rgb16Routine = void (*)(uint16_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                              uint32_t, uint32_t);

// Kernel and loop share one signature, destination first, so the flag merely picks the pointer.
void rgb16Converter(const Bitmap& src, Bitmap& dst, Rgb16Routine kernel, Rgb16Routine loop) {
  (useSimdKernels ? kernel : loop)(planeRow<uint16_t>(dst, 0, 0), planePitch(dst, 0), planeRow(src, 0, 0),
                                   planeRow(src, 1, 0), planeRow(src, 2, 0), planePitch(src, 0), planePitch(src, 1),
                                   src.m_width, src.m_height);
}

}  // namespace

void compYCbCrToRgb24(const Bitmap& src, Bitmap& dst) {
  planarConverter(src, dst, mmxYCbCrPlanarToRgb24RedFirst, {3, true, false}, true);
}
void compYCbCrToBgr24(const Bitmap& src, Bitmap& dst) {
  planarConverter(src, dst, mmxYCbCrPlanarToRgb24, {3, false, false}, true);
}
void compYCbCrToRgb(const Bitmap& src, Bitmap& dst) {
  // No repair here: at an odd width the last pixel stays as the kernel wrote it.
  planarConverter(src, dst, mmxYCbCrPlanarToRgb32RedFirst, {4, true, false}, false);
}
void compYCbCrToBgr(const Bitmap& src, Bitmap& dst) {
  planarConverter(src, dst, mmxYCbCrPlanarToRgb32, {4, false, false}, true);
}
void compYCbCr16_420ToBgr24(const Bitmap& src, Bitmap& dst) { planar420Converter(src, dst, {3, false, false}); }
void compYCbCr16_420ToBgr(const Bitmap& src, Bitmap& dst) { planar420Converter(src, dst, {4, false, true}); }
void yCbCrToRgb24(const Bitmap& src, Bitmap& dst) { packedConverter(src, dst, formulaI); }
void yCbCrToRgb24Precise(const Bitmap& src, Bitmap& dst) { packedConverter(src, dst, formulaD); }
void compYCbCrToRgb555(const Bitmap& src, Bitmap& dst) {
  rgb16Converter(src, dst, mmxYCbCrPlanarToRgb555, scalarYCbCrPlanarToRgb555);
}
void compYCbCrToRgb555RedFirst(const Bitmap& src, Bitmap& dst) {
  rgb16Converter(src, dst, mmxYCbCrPlanarToRgb555RedFirst, scalarYCbCrPlanarToRgb555RedFirst);
}
