// OutputConversion_scalar.cpp - the reference row converters.
#include <algorithm>

#include "kvapi/kvcodec/kernels/pixels/OutputConversion_twins.h"

namespace kvkernels {
namespace {

// (c + 8) >> 4 without clamping: the 8-bit value minus 128.
inline int32_t Centred(int16_t c) { return (int32_t{c} + 8) >> 4; }

// Clamping comes after the bias: sample 0 gives 128, while 2040 gives 128 + 128 = 256 and is cut
// to 255.
inline uint8_t X8(int16_t c) { return static_cast<uint8_t>(std::clamp(Centred(c) + 128, 0, 255)); }

// The shift drops the 13 fraction bits rounding down, with no half added; a vector twin has to
// truncate the same way to match.
inline uint8_t Channel(int32_t v) { return static_cast<uint8_t>(std::clamp(v >> 13, 0, 255)); }

struct Rgb {
  uint8_t r, g, b;
};

// Centred(y) is the 8-bit luma minus 128, so adding 112 gives luma minus 16. Sample 1712 is luma
// 235: t = 219 * 9535 = 2088165, and >> 13 makes it 254, not 255, when u and v are 0.
inline Rgb Pixel(int16_t y, int32_t u, int32_t v) {
  const int32_t t = (Centred(y) + 112) * 9535;
  return {Channel(t + 13074 * v), Channel(t - 6660 * v - 3203 * u), Channel(t + 16531 * u)};
}

// Calls put(pixel index, Rgb) for the 2 x pairs pixels of a row.
template <class Put>
inline void ColourRow(const int16_t* y, const int16_t* cb, const int16_t* cr, int pairs, Put put) {
  for (int k = 0; k < pairs; ++k) {
    // Both pixels of a pair use the same chroma sample, without interpolation, so it is centred
    // once here.
    const int32_t u = Centred(cb[k]), v = Centred(cr[k]);
    put(2 * k, Pixel(y[2 * k], u, v));
    put(2 * k + 1, Pixel(y[2 * k + 1], u, v));
  }
}

void Yuy2Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  for (int k = 0; k < pairs; ++k) {
    out[4 * k] = X8(y[2 * k]);
    out[4 * k + 1] = X8(cb[k]);
    out[4 * k + 2] = X8(y[2 * k + 1]);
    out[4 * k + 3] = X8(cr[k]);
  }
}

void RgbRow(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  // The index passed to the lambda counts pixels; the lambda scales it by its own bytes per pixel.
  ColourRow(y, cb, cr, pairs,
            [out](int i, Rgb p) { out[4 * i] = p.r, out[4 * i + 1] = p.g, out[4 * i + 2] = p.b, out[4 * i + 3] = 0; });
}

void BgrRow(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  ColourRow(y, cb, cr, pairs,
            [out](int i, Rgb p) { out[4 * i] = p.b, out[4 * i + 1] = p.g, out[4 * i + 2] = p.r, out[4 * i + 3] = 0; });
}

void Bgr24Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  ColourRow(y, cb, cr, pairs, [out](int i, Rgb p) { out[3 * i] = p.b, out[3 * i + 1] = p.g, out[3 * i + 2] = p.r; });
}

void GreyYuy2Row(const int16_t* y, uint8_t* out, int pixels) {
  // 128 is what X8 gives for a zero chroma sample, so the pixel has no colour.
  for (int i = 0; i < pixels; ++i) out[2 * i] = X8(y[i]), out[2 * i + 1] = 128;
}

void Grey32Row(const int16_t* y, uint8_t* out, int pixels) {
  for (int i = 0; i < pixels; ++i) {
    const uint8_t g = X8(y[i]);
    out[4 * i] = g, out[4 * i + 1] = g, out[4 * i + 2] = g, out[4 * i + 3] = 0;
  }
}

void Grey24Row(const int16_t* y, uint8_t* out, int pixels) {
  for (int i = 0; i < pixels; ++i) {
    const uint8_t g = X8(y[i]);
    out[3 * i] = g, out[3 * i + 1] = g, out[3 * i + 2] = g;
  }
}

void Grey8Row(const int16_t* y, uint8_t* out, int pixels) {
  for (int i = 0; i < pixels; ++i) out[i] = X8(y[i]);
}

}  // namespace

// The initialiser is positional and must follow the field order of OutputConversionRows. RgbRow
// and BgrRow have the same type, so swapping them would still compile. The vector twins also
// finish their rows through this table.
const OutputConversionRows kOutputConversionScalar = {Yuy2Row,     RgbRow,    BgrRow,    Bgr24Row,
                                                      GreyYuy2Row, Grey32Row, Grey24Row, Grey8Row};

}  // namespace kvkernels
