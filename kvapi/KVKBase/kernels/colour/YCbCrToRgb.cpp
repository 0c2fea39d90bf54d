// YCbCrToRgb.cpp - the YCbCr to RGB kernels over the selected twin.
#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb_twins.h"

namespace {

// Offers the packed and planar YCbCr to RGB entry points as thin wrappers that differ only in
// source form and output layout. The packed ones turn a column and row window into a start pointer
// and a size, the planar ones pass their planes on as they are. Both build a YCbCrSource and end
// in convertYCbCrToRgb, which calls the twin picked for this process.
void packed(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
            uint32_t endColumn, uint32_t startRow, uint32_t endRow, RgbLayout layout) {
  // The window offset applies to the source alone; output starts at dst itself. The 64-bit cast
  // keeps a negative pitch negative when multiplied by the unsigned row. With pitch 1440, row 2
  // and column 4 the offset is 2880 + 8 = 2888. An odd column would start in mid-pair and read Cr
  // where Cb is expected.
  const uint8_t* first = src + static_cast<int64_t>(srcPitch) * startRow + 2 * int64_t{startColumn};
  // The converters look at the chroma pointers and chroma pitch only when the packed flag is
  // false, so null and 0 are fine here.
  const YCbCrSource source{first, nullptr, nullptr, srcPitch, 0, true};
  // An empty or reversed column range gives width 0 instead of wrapping to a huge unsigned count.
  const uint32_t width = endColumn > startColumn ? endColumn - startColumn : 0;
  convertYCbCrToRgb(source, dst, dstPitch, width, endRow - startRow, layout);
}

void planar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch, int32_t chromaPitch,
            int32_t dstPitch, uint32_t width, uint32_t rows, RgbLayout layout) {
  convertYCbCrToRgb(YCbCrSource{y, cb, cr, yPitch, chromaPitch, false}, dst, dstPitch, width, rows, layout);
}

}  // namespace

void convertYCbCrToRgb(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                       RgbLayout layout) {
  // The pick happens once, on the first call; C++ makes the initialization of a local static
  // thread-safe, and later calls reuse the pointer.
  static const YCbCrToRgbFn fn = pickKernelTwin(kYCbCrToRgbTwins);
  fn(src, dst, dstPitch, width, rows, layout);
}

void mmxYCbCrToRgb32RedFirst(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                             uint32_t endColumn, uint32_t startRow, uint32_t endRow) {
  packed(src, dst, srcPitch, dstPitch, startColumn, endColumn, startRow, endRow, RgbLayout::kRgb0);
}
void mmxYCbCrToRgb32(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                     uint32_t endColumn, uint32_t startRow, uint32_t endRow) {
  packed(src, dst, srcPitch, dstPitch, startColumn, endColumn, startRow, endRow, RgbLayout::kBgr0);
}
// Output pixels take 3 bytes here, so a window of 20 columns writes 60 bytes per row, against 80
// in the 32-bit forms.
void mmxYCbCrToRgb24RedFirst(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                             uint32_t endColumn, uint32_t startRow, uint32_t endRow) {
  packed(src, dst, srcPitch, dstPitch, startColumn, endColumn, startRow, endRow, RgbLayout::kRgb);
}
void mmxYCbCrToRgb24(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                     uint32_t endColumn, uint32_t startRow, uint32_t endRow) {
  packed(src, dst, srcPitch, dstPitch, startColumn, endColumn, startRow, endRow, RgbLayout::kBgr);
}

void mmxYCbCrPlanarToRgb32RedFirst(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                                   int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows) {
  planar(y, cb, cr, dst, yPitch, chromaPitch, dstPitch, width, rows, RgbLayout::kRgb0);
}
void mmxYCbCrPlanarToRgb32(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                           int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows) {
  planar(y, cb, cr, dst, yPitch, chromaPitch, dstPitch, width, rows, RgbLayout::kBgr0);
}
void mmxYCbCrPlanarToRgb24RedFirst(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                                   int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows) {
  planar(y, cb, cr, dst, yPitch, chromaPitch, dstPitch, width, rows, RgbLayout::kRgb);
}
void mmxYCbCrPlanarToRgb24(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                           int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows) {
  planar(y, cb, cr, dst, yPitch, chromaPitch, dstPitch, width, rows, RgbLayout::kBgr);
}
