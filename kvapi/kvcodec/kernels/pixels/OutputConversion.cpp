// OutputConversion.cpp - the picture loops of the eight converters over the selected row twin.
#include "kvapi/kvcodec/kernels/pixels/OutputConversion.h"

#include <cstddef>

#include "kvapi/kvcodec/kernels/pixels/OutputConversion_twins.h"

namespace kvkernels {
namespace {

// Walks a picture row by row and hands each row to a converter from one table of function
// pointers. The table is picked on the first call and kept in a function-local static, which is
// initialised once even when threads race for it. Colour entry points run through ColourPicture
// and grey ones through GreyPicture; each entry point just names a table field and turns linePitch
// into bytes.
const OutputConversionRows& Rows() {
  static const OutputConversionRows* const rows = pickKernelTwin(kOutputConversionTwins);
  return *rows;
}

void ColourPicture(ColourRowFn row, const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch,
                   const int16_t* cr, int crPitch, uint8_t* out, ptrdiff_t lineBytes, int width, int height) {
  if (width <= 0) return;
  // Rounds up, because a converter works on whole pairs: width 5 gives 3 pairs, so luma sample 5
  // is read and a sixth pixel written.
  const int pairs = (width + 1) / 2;
  for (int r = 0; r < height; ++r) {
    row(luma, cb, cr, out, pairs);
    // Chroma advances on every row, as it is halved across but not down. Plane pitches step
    // int16_t pointers and so count samples, while lineBytes steps a byte pointer.
    luma += lumaPitch, cb += cbPitch, cr += crPitch, out += lineBytes;
  }
}

void GreyPicture(GreyRowFn row, const int16_t* luma, int lumaPitch, uint8_t* out, ptrdiff_t lineBytes, int width,
                 int height) {
  if (width <= 0) return;
  for (int r = 0; r < height; ++r) {
    // Grey has no shared chroma, so the exact width is passed and an odd one is not rounded up.
    row(luma, out, width);
    luma += lumaPitch, out += lineBytes;
  }
}

}  // namespace

void convertYUY2(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                 uint8_t* out, int linePitch, int width, int height) {
  // Widening to ptrdiff_t before the multiplication keeps the product out of int arithmetic.
  ColourPicture(Rows().yuy2, luma, lumaPitch, cb, cbPitch, cr, crPitch, out, ptrdiff_t{linePitch} * 2, width, height);
}

void convertRGB(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                uint8_t* out, int linePitch, int width, int height) {
  ColourPicture(Rows().rgb, luma, lumaPitch, cb, cbPitch, cr, crPitch, out, ptrdiff_t{linePitch} * 4, width, height);
}

void convertBGR(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                uint8_t* out, int linePitch, int width, int height) {
  ColourPicture(Rows().bgr, luma, lumaPitch, cb, cbPitch, cr, crPitch, out, ptrdiff_t{linePitch} * 4, width, height);
}

void convertBGR24(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                  uint8_t* out, int linePitch, int width, int height) {
  // The pitch unit stays 4 bytes although a pixel takes 3: with linePitch 100, rows start 400
  // bytes apart and a 100-pixel row fills 300 of them.
  ColourPicture(Rows().bgr24, luma, lumaPitch, cb, cbPitch, cr, crPitch, out, ptrdiff_t{linePitch} * 4, width, height);
}

void convertGreyYUY2(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height) {
  GreyPicture(Rows().greyYuy2, luma, lumaPitch, out, ptrdiff_t{linePitch} * 2, width, height);
}

void convertGrey32(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height) {
  GreyPicture(Rows().grey32, luma, lumaPitch, out, ptrdiff_t{linePitch} * 4, width, height);
}

void convertGrey24(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height) {
  GreyPicture(Rows().grey24, luma, lumaPitch, out, ptrdiff_t{linePitch} * 4, width, height);
}

void convertGrey8(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height) {
  GreyPicture(Rows().grey8, luma, lumaPitch, out, ptrdiff_t{linePitch}, width, height);
}

}  // namespace kvkernels
