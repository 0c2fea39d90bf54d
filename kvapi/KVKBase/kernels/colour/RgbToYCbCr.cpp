// RgbToYCbCr.cpp - the RGB to YCbCr kernels over the selected twin.
#include "kvapi/KVKBase/kernels/colour/RgbToYCbCr_twins.h"

namespace {

// Odd widths round up, so 5 pixels make 3 pairs. The guard matters for width 0, which still yields
// one pair instead of none.
uint32_t pairsOf(uint32_t width) { return width < 2 ? 1 : (width + 1) / 2; }

void planar(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
            int32_t chromaPitch, uint32_t width, uint32_t rows, RgbSourceLayout layout, bool precise) {
  // The target is filled by position, so these values must follow the field order of YCbCrTarget;
  // the final false marks it as planar.
  convertRgbToYCbCr(src, srcPitch, YCbCrTarget{y, cb, cr, yPitch, chromaPitch, false}, pairsOf(width), rows, layout,
                    precise);
}

void packed(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
            RgbSourceLayout layout, bool precise) {
  // The packed picture travels in the y and yPitch fields. The chroma pointers are null, and the
  // true flag keeps the twins from using them.
  convertRgbToYCbCr(src, srcPitch, YCbCrTarget{dst, nullptr, nullptr, dstPitch, 0, true}, pairsOf(width), rows, layout,
                    precise);
}

}  // namespace

void convertRgbToYCbCr(const uint8_t* src, int32_t srcPitch, const YCbCrTarget& dst, uint32_t pairs, uint32_t rows,
                       RgbSourceLayout layout, bool precise) {
  // One selection serves all sixteen kernels below as well as direct callers, and it is made on
  // the first call.
  static const RgbToYCbCrFn fn = pickKernelTwin(kRgbToYCbCrTwins);
  fn(src, srcPitch, dst, pairs, rows, layout, precise);
}

// The layout argument is a bare enumerator name, which the macro places after RgbSourceLayout::,
// so only names from that enum compile.
#define KV_PLANAR(name, layout, precise)                                                                  \
  void name(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,   \
            int32_t chromaPitch, uint32_t width, uint32_t rows) {                                         \
    planar(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, rows, RgbSourceLayout::layout, precise); \
  }
// Packed kernels take a single destination and pitch, hence a separate macro from the planar one.
#define KV_PACKED(name, layout, precise)                                                                           \
  void name(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows) { \
    packed(src, srcPitch, dst, dstPitch, width, rows, RgbSourceLayout::layout, precise);                           \
  }

// Each line defines one function declared in the header. Rgb32 names pair with the 4-byte layouts
// and Rgb24 names with the 3-byte ones; a wrong layout here would still compile but misread the
// pixels. The last argument chooses the coefficient set.
KV_PLANAR(mmxRgb32ToYCbCrPlanar, kBgrx, false)
KV_PLANAR(mmxRgb24ToYCbCrPlanar, kBgr, false)
KV_PLANAR(mmxRgb32RedFirstToYCbCrPlanar, kRgbx, false)
KV_PLANAR(mmxRgb24RedFirstToYCbCrPlanar, kRgb, false)
KV_PACKED(mmxRgb32ToYCbCr, kBgrx, false)
KV_PACKED(mmxRgb32RedFirstToYCbCr, kRgbx, false)
KV_PACKED(mmxRgb24ToYCbCr, kBgr, false)
KV_PACKED(mmxRgb24RedFirstToYCbCr, kRgb, false)
KV_PLANAR(mmxRgb32ToYCbCrPlanarPrecise, kBgrx, true)
KV_PLANAR(mmxRgb24ToYCbCrPlanarPrecise, kBgr, true)
KV_PLANAR(mmxRgb32RedFirstToYCbCrPlanarPrecise, kRgbx, true)
KV_PLANAR(mmxRgb24RedFirstToYCbCrPlanarPrecise, kRgb, true)
KV_PACKED(mmxRgb32ToYCbCrPrecise, kBgrx, true)
KV_PACKED(mmxRgb32RedFirstToYCbCrPrecise, kRgbx, true)
KV_PACKED(mmxRgb24ToYCbCrPrecise, kBgr, true)
KV_PACKED(mmxRgb24RedFirstToYCbCrPrecise, kRgb, true)

#undef KV_PLANAR
#undef KV_PACKED
