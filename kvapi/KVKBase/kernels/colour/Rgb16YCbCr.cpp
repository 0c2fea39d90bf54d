// Rgb16YCbCr.cpp - the 16-bit RGB kernels: whole steps per row over the selected twins.
#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr_twins.h"

namespace {

// Pairs in the whole steps of `step` pixels that cover `width`, at least one step.
uint32_t stepPairs(uint32_t width, uint32_t step) {
  // Rounds up to a whole step, then halves: width 5 with step 4 becomes 8 pixels, 4 pairs. The
  // first branch also turns width 0 into one step, where the formula alone would give none. The
  // step must be even for the halving to be exact.
  return (width <= step ? step : (width + step - 1) / step * step) / 2;
}

// The step of 4 pixels means the pair count is always even: width 6 converts 8 pixels and writes 8
// Y, 4 Cb and 4 Cr bytes per row.
void toPlanes(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
              int32_t chromaPitch, uint32_t width, uint32_t rows, Rgb16Layout layout) {
  convertRgb16ToYCbCr(src, srcPitch, y, cb, cr, yPitch, chromaPitch, stepPairs(width, 4), rows, layout);
}

// The step of 8 pixels makes the pair count a multiple of 4: width 10 reads 16 Y bytes and 8 of
// each chroma plane, and writes 16 words per row. The destination needs room for the extra words.
void toRgb16(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch,
             int32_t chromaPitch, uint32_t width, uint32_t rows, Rgb16Layout layout) {
  convertYCbCrToRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, stepPairs(width, 8), rows, layout);
}

}  // namespace

// Takes pairs as given, without the rounding that toPlanes applies, so a direct caller can convert
// a single pair.
void convertRgb16ToYCbCr(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                         int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout) {
  // Chosen once, on the first call; C++ makes this initialisation safe when several threads arrive
  // together.
  static const Rgb16ToYCbCrFn fn = pickKernelTwin(kRgb16ToYCbCrTwins);
  fn(src, srcPitch, y, cb, cr, yPitch, chromaPitch, pairs, rows, layout);
}

// The reverse direction keeps its own selection, independent of the one above, and likewise
// converts exactly the pairs asked for.
void convertYCbCrToRgb16(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                         int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout) {
  static const YCbCrToRgb16Fn fn = pickKernelTwin(kYCbCrToRgb16Twins);
  fn(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, pairs, rows, layout);
}

// This kernel and the seven after it differ only in direction and layout; the layout value alone
// decides the bit positions.
void mmxRgb555ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                            int32_t chromaPitch, uint32_t width, uint32_t rows) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k555);
}
// Same path with red taken from bits 0-4 and blue from bits 10-14.
void mmxRgb555RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                    int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k555RedFirst);
}
// Green has six bits here, so its widened value reaches 252 instead of 248.
void mmxRgb565ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                            int32_t chromaPitch, uint32_t width, uint32_t rows) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k565);
}
void mmxRgb565RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                    int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows) {
  toPlanes(src, srcPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k565RedFirst);
}
// From here on the 16-bit picture is the destination, and rows are rounded to 8 pixels instead of
// 4.
void mmxYCbCrPlanarToRgb555(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                            int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k555);
}
void mmxYCbCrPlanarToRgb555RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                    const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                    uint32_t rows) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k555RedFirst);
}
void mmxYCbCrPlanarToRgb565(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                            int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k565);
}
// Red and blue change places only when the word is assembled; the colour arithmetic is the same
// for all four layouts.
void mmxYCbCrPlanarToRgb565RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                    const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                    uint32_t rows) {
  toRgb16(dst, dstPitch, y, cb, cr, yPitch, chromaPitch, width, rows, Rgb16Layout::k565RedFirst);
}
