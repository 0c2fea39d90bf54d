// SynthesisOps_scalar.cpp - the reference row primitives: the simplest loops of the arithmetic.
#include <algorithm>
#include <cstring>

#include "kvapi/kvcodec/kernels/SynthesisOps.h"

namespace kvkernels {
namespace {

// Computes the synthesis rows, byte conversions and colour pixels one sample at a time, as the
// reference the SIMD twins must match. The filter passes wrap band pointers in index accessors and
// leave the arithmetic to SynthesisEven and SynthesisOdd. HorizontalToColour chains HorizontalPass
// and ToColour through a small stack buffer. The functions are reached through the table at the
// end, which the SIMD byte converters also call for their remainders.
void VerticalPass(int16_t* t, const int16_t* l, const int16_t* h, ptrdiff_t pitch, int n, bool odd) {
  for (int c = 0; c < n; ++c) {
    auto low = [&](int i) { return l[i * pitch + c]; };
    auto high = [&](int i) { return h[i * pitch + c]; };
    t[c] = odd ? SynthesisOdd(low, high, 0) : SynthesisEven(low, high, 0);
  }
}

void VerticalPair(int16_t* even, int16_t* odd, const int16_t* l, const int16_t* h, ptrdiff_t pitch, int n) {
  // The odd pass rereads the bands after `even` is written, so `even` must not overlap the rows
  // being read.
  VerticalPass(even, l, h, pitch, n, false);
  VerticalPass(odd, l, h, pitch, n, true);
}

void HorizontalPass(int16_t* v, const int16_t* l, const int16_t* h, int steps) {
  auto low = [&](int i) { return l[i]; };
  auto high = [&](int i) { return h[i]; };
  for (int k = 0; k < 4 * steps; ++k) {
    v[2 * k] = SynthesisEven(low, high, k);
    v[2 * k + 1] = SynthesisOdd(low, high, k);
  }
}

void ToSigned8(int8_t* out, const int16_t* v, int n) {
  for (int i = 0; i < n; ++i) out[i] = EightBitForm(v[i]);
}

void ToLuma8(uint8_t* out, const int16_t* v, int n) {
  for (int i = 0; i < n; ++i) out[i] = LumaByte(v[i]);
}

void ToColour(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n, PixelOrder order,
              LumaGain gain) {
  for (int i = 0; i < n; ++i, out += 4) {
    // Pixels 2k and 2k + 1 share chroma sample k, hence i / 2.
    const Rgb p = ColourPixel(v[i], cb[i / 2], cr[i / 2], gain);
    out[0] = order == PixelOrder::kRgb0 ? p.r : p.b;
    out[1] = p.g;
    out[2] = order == PixelOrder::kRgb0 ? p.b : p.r;
    out[3] = 0;
  }
}

void HorizontalToColour(uint8_t* out, const int16_t* l, const int16_t* h, const int8_t* cb, const int8_t* cr, int steps,
                        PixelOrder order, LumaGain gain, bool) {
  constexpr int kSteps = 8;
  int16_t v[8 * kSteps];
  // Each step takes 4 entries of every input and yields 8 pixels, or 32 bytes. Ten steps run as 8
  // and 2, the second chunk starting at l + 32 and out + 256; its filters still read the real
  // neighbours before l + 32, so no seam appears.
  for (int s = 0; s < steps; s += kSteps) {
    const int n = std::min(kSteps, steps - s);
    HorizontalPass(v, l + 4 * s, h + 4 * s, n);
    ToColour(out + 32 * s, v, cb + 4 * s, cr + 4 * s, 8 * n, order, gain);
  }
}

void ToYuy2(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n) {
  for (int j = 0; j < n / 2; ++j, out += 4) {
    out[0] = LumaByte(v[2 * j]);
    // The sum is formed as int, so -128 to 127 maps to 0 to 255; 128 is zero chroma.
    out[1] = cb != nullptr ? static_cast<uint8_t>(cb[j] + 128) : 128;
    out[2] = LumaByte(v[2 * j + 1]);
    out[3] = cr != nullptr ? static_cast<uint8_t>(cr[j] + 128) : 128;
  }
}

void StoreBytes(uint8_t* dst, const uint8_t* src, size_t n, bool) { std::memcpy(dst, src, n); }

void StoreFence() {}

}  // namespace

// The initialiser is positional, so its order must follow the members of SynthesisOps.
const SynthesisOps kSynthesisOpsScalar = {VerticalPass,       VerticalPair, HorizontalPass, ToSigned8, ToLuma8,
                                          HorizontalToColour, ToYuy2,       StoreBytes,     StoreFence};

}  // namespace kvkernels
