// FloatSynthesis.cpp - scalar floating-point synthesis and output conversion.
#include "kvapi/kvcodec/kernels/FloatSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The filter reaches three samples before an even output. An odd output at e + 1 reads up to e +
// 5, which for even n and the last e = n - 2 is four places past the end.
constexpr int kExtendBefore = 3;
constexpr int kExtendAfter = 4;

// Synthesis taps, held as 32-bit floats.
constexpr float kLow0 = 1.115086f, kLow1 = 0.591272f, kLow2 = -0.057544f, kLow3 = -0.091272f;
// Low and high in the tap names tell which band's samples a tap multiplies: low samples sit at
// even places after interleaving, high samples at odd ones.
constexpr float kHigh0 = 1.205898f, kHigh1 = -0.533728f, kHigh2 = -0.156446f, kHigh3 = 0.033728f, kHigh4 = 0.053498f;

// Whole-sample symmetric mirror of index i into 0..n-1 (n >= 2).
int Mirror(int i, int n) {
  // The end samples are not repeated. With n = 5 the period is 8, so -1 maps to 1 and 5 maps to 3.
  // With n = 1 the period would be 0 and the remainder undefined.
  const int period = 2 * (n - 1);
  i %= period;
  // The C++ remainder takes the sign of the dividend, so a negative index needs one period added.
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

// One line of n samples, `stride` floats apart; `scratch` holds n + 7 floats.
void SynthesiseLine(float* line, int n, ptrdiff_t stride, std::vector<float>& scratch) {
  if (n < 2) return;
  // Shifting the base lets w[-3] to w[n + 3] be indexed directly within the n + 7 floats.
  float* w = scratch.data() + kExtendBefore;
  const int lowCount = (n + 1) / 2;
  for (int i = 0; i < n; ++i) {
    // Interleaves the two halves. With n = 5 the lows are at 0 to 2 and the highs at 3 and 4, so
    // places 0 to 4 read 0, 3, 1, 4, 2.
    const int source = (i & 1) ? lowCount + i / 2 : i / 2;
    w[i] = line[source * stride];
  }
  // The extension must follow the interleaving, because it mirrors places in the merged line and
  // not within either band.
  for (int k = 1; k <= kExtendBefore; ++k) w[-k] = w[Mirror(-k, n)];
  for (int k = 1; k <= kExtendAfter; ++k) w[n - 1 + k] = w[Mirror(n - 1 + k, n)];
  auto at = [&](int i) { return static_cast<double>(w[i]); };
  for (int e = 0; e < n; e += 2) {
    // A constant low band with a zero high band comes out unchanged but for rounding: 1.115086 - 2
    // * 0.057544 is about 1, and so is 2 * (0.591272 - 0.091272) for odd outputs. Sums are kept in
    // double and rounded to float once, when stored.
    const double even = double{kLow0} * at(e) + double{kHigh1} * (at(e - 1) + at(e + 1)) +
                        double{kLow2} * (at(e - 2) + at(e + 2)) + double{kHigh3} * (at(e - 3) + at(e + 3));
    // Writing in place is possible because all inputs were copied to the scratch line first.
    line[e * stride] = static_cast<float>(even);
    // An odd n ends on an even place, which has no odd partner to write.
    if (e + 1 >= n) break;
    const double odd = double{kHigh4} * (at(e - 3) + at(e + 5)) + double{kLow3} * (at(e - 2) + at(e + 4)) +
                       double{kHigh2} * (at(e - 1) + at(e + 3)) + double{kLow1} * (at(e) + at(e + 2)) +
                       double{kHigh0} * at(e + 1);
    line[(e + 1) * stride] = static_cast<float>(odd);
  }
}

// lineStep leads from one line to the next and stride from one sample to the next within a line.
// The scratch buffer is shared by all the lines, as each one refills it.
void SynthesiseLines(float* plane, int32_t lines, int32_t n, ptrdiff_t lineStep, ptrdiff_t stride) {
  if (lines <= 0 || n <= 0) return;
  std::vector<float> scratch(static_cast<size_t>(n) + kExtendBefore + kExtendAfter);
  for (int32_t i = 0; i < lines; ++i) SynthesiseLine(plane + i * lineStep, n, stride, scratch);
}

// Clamping comes before the cast, since converting a negative or too large double to an unsigned
// integer is undefined.
uint32_t Channel(double v) { return static_cast<uint32_t>(std::clamp(std::trunc(v), 0.0, 255.0)); }

struct Rgb {
  uint32_t r, g, b;
};

Rgb ToRgb(float y, float cb, float cr) {
  // Samples are stored less 128 and studio black is 16, so 112 is added: y = -112 gives 0, and y =
  // 107 gives 1.164 * 219 = 254.9, truncated to 254.
  const double luma = 1.164 * (double{y} + 112.0);
  return Rgb{Channel(luma + 1.596 * cr), Channel(luma - 0.813 * cr - 0.391 * cb), Channel(luma + 2.018 * cb)};
}

// Calls pixel(row output, x, y, cb, cr) for every pixel of the picture.
template <class Pixel>
void ForEachPixel(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                  int32_t outPitch, int32_t width, int32_t height, size_t bytesPerPixel, Pixel pixel) {
  if (width <= 0 || height <= 0) return;
  for (int32_t r = 0; r < height; ++r) {
    const float* yRow = y + static_cast<ptrdiff_t>(r) * lumaPitch;
    // Chroma advances one row per picture row; it is subsampled only horizontally.
    const float* cbRow = cb + static_cast<ptrdiff_t>(r) * chromaPitch;
    const float* crRow = cr + static_cast<ptrdiff_t>(r) * chromaPitch;
    // outPitch counts pixels, hence the factor bytesPerPixel. The offset is widened first so that
    // large pictures do not overflow 32 bits.
    uint8_t* row =
        static_cast<uint8_t*>(out) + static_cast<ptrdiff_t>(r) * outPitch * static_cast<ptrdiff_t>(bytesPerPixel);
    for (int32_t x = 0; x < width; ++x) pixel(row + x * bytesPerPixel, x, yRow[x], cbRow[x / 2], crRow[x / 2]);
  }
}

// Copying bytes avoids any alignment demand on the output; the value lands in the host's byte
// order.
template <class T>
void Put(uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

}  // namespace

void coefficientsToFloat(const int16_t* src, float* dst, int32_t width, int32_t height, int32_t srcPitch,
                         int32_t dstPitch) {
  if (width <= 0 || height <= 0) return;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t x = 0; x < width; ++x)
      dst[static_cast<ptrdiff_t>(r) * dstPitch + x] =
          static_cast<float>(src[static_cast<ptrdiff_t>(r) * srcPitch + x]) * 0.0625f;
}

void floatSynthesisRows(float* plane, int32_t n, int32_t rows, int32_t pitch) {
  // Rows lie pitch floats apart with adjacent samples; the column version swaps the two steps.
  SynthesiseLines(plane, rows, n, pitch, 1);
}

void floatSynthesisColumns(float* plane, int32_t columns, int32_t n, int32_t pitch) {
  SynthesiseLines(plane, columns, n, 1, pitch);
}

void floatToRGB565(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                   int32_t outPitch, int32_t width, int32_t height) {
  ForEachPixel(y, cb, cr, out, lumaPitch, chromaPitch, outPitch, width, height, 2,
               [](uint8_t* p, int32_t, float yv, float cbv, float crv) {
                 const Rgb c = ToRgb(yv, cbv, crv);
                 // Keeps the top 5, 6 and 5 bits: r = 200, g = 100, b = 50 gives 0xC800 | 0x0320 |
                 // 0x0006 = 0xCB26.
                 Put(p, static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3)));
               });
}

void floatToRGB(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                int32_t outPitch, int32_t width, int32_t height) {
  ForEachPixel(y, cb, cr, out, lumaPitch, chromaPitch, outPitch, width, height, 4,
               [](uint8_t* p, int32_t, float yv, float cbv, float crv) {
                 const Rgb c = ToRgb(yv, cbv, crv);
                 // Red is in the low byte, so little-endian memory holds R, G, B, 0.
                 Put(p, (c.b << 16) | (c.g << 8) | c.r);
               });
}

void floatToBGR(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                int32_t outPitch, int32_t width, int32_t height) {
  ForEachPixel(y, cb, cr, out, lumaPitch, chromaPitch, outPitch, width, height, 4,
               [](uint8_t* p, int32_t, float yv, float cbv, float crv) {
                 const Rgb c = ToRgb(yv, cbv, crv);
                 // Blue is in the low byte, so little-endian memory holds B, G, R, 0.
                 Put(p, (c.r << 16) | (c.g << 8) | c.b);
               });
}

void floatToYUY2(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                 int32_t outPitch, int32_t width, int32_t height) {
  ForEachPixel(y, cb, cr, out, lumaPitch, chromaPitch, outPitch, width, height, 2,
               [](uint8_t* p, int32_t x, float yv, float cbv, float crv) {
                 // Truncating before the offset matters for negative samples: -0.5 gives 128,
                 // while truncating the sum 127.5 would give 127.
                 p[0] = static_cast<uint8_t>(Channel(std::trunc(double{yv}) + 128.0));
                 // The parity of x picks the chroma component, so an odd width ends on a pixel
                 // that carries Cb without its Cr.
                 p[1] = static_cast<uint8_t>(Channel(std::trunc(double{(x & 1) ? crv : cbv}) + 128.0));
               });
}
