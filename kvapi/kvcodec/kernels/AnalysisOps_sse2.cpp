// AnalysisOps_sse2.cpp - the analysis row primitives on eight 16-bit lanes.
//
// Each lane does the reference's arithmetic exactly: pmulhw is the floored upper half of the
// signed product, and paddw/psubw wrap at 16 bits as the reference's Wrap16 does.
#include <emmintrin.h>

#include <cstring>

#include "kvapi/kvcodec/kernels/AnalysisFilters.h"
#include "kvapi/kvcodec/kernels/AnalysisOps.h"

namespace kvkernels {
namespace {

// Converts pixels and filters rows eight 16-bit lanes at a time. Convert gathers eight pixels,
// forms luma and chroma lanes and stores them split by parity. The filter rows build on Tap and
// Pair through LowAt, HighAt, LowSplit and HighSplit, then quantise and store. Remainders go to
// the scalar table, except in the two functions with split low output, which finish a last group
// of eight themselves. This twin in turn serves as the remainder path of the AVX2 one.
__m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

void Store(int16_t* p, __m128i v, bool nonTemporal) {
  if (!nonTemporal) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    return;
  }
  // 8-byte non-temporal stores need no alignment, and nominal rows start at any even address.
  _mm_stream_si64(reinterpret_cast<long long*>(p), _mm_cvtsi128_si64(v));
  // The 64-bit move reads just the low half of a register, so the upper four lanes are first
  // copied down.
  _mm_stream_si64(reinterpret_cast<long long*>(p + 4), _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// Gives floor(v * c / 32768). With c = 16384, v = 5 gives 2 and v = -5 gives -3.
__m128i Tap(__m128i v, int16_t c) { return _mm_mulhi_epi16(_mm_add_epi16(v, v), _mm_set1_epi16(c)); }
// The pair is added before scaling so that it is floored once. With a = b = 1 and c = 16384 the
// result is 1; scaling each alone would give 0 + 0.
__m128i Pair(__m128i a, __m128i b, int16_t c) { return Tap(_mm_add_epi16(a, b), c); }

__m128i QuantiseLanes(__m128i v, uint32_t factor) {
  if (factor == kNoQuantiser) return v;
  const __m128i t = _mm_mulhi_epi16(v, _mm_set1_epi16(FactorMultiplier(factor, 2)));
  // The arithmetic shift yields -1 in negative lanes and 0 elsewhere, so -3 becomes -2 and a small
  // negative input that floored to -1 becomes 0.
  return _mm_sub_epi16(t, _mm_srai_epi16(t, 15));  // +1 where negative
}

// `step` counts entries, not bytes: passing the row pitch filters down the columns. Four rows
// above and below x must be readable, which at a plane's edge means its margins.
__m128i LowAt(const int16_t* x, ptrdiff_t step) {
  const int16_t* t = kAnalysisLowTaps;
  __m128i v = Tap(Load(x), t[0]);
  v = _mm_add_epi16(v, Pair(Load(x - step), Load(x + step), t[1]));
  v = _mm_sub_epi16(v, Pair(Load(x - 2 * step), Load(x + 2 * step), t[2]));
  v = _mm_sub_epi16(v, Pair(Load(x - 3 * step), Load(x + 3 * step), t[3]));
  return _mm_add_epi16(v, Pair(Load(x - 4 * step), Load(x + 4 * step), t[4]));
}

__m128i HighAt(const int16_t* x, ptrdiff_t step) {
  const int16_t* t = kAnalysisHighTaps;
  __m128i v = Tap(Load(x), t[0]);
  v = _mm_sub_epi16(v, Pair(Load(x - step), Load(x + step), t[1]));
  v = _mm_add_epi16(v, Pair(Load(x - 2 * step), Load(x + 2 * step), t[2]));
  return _mm_sub_epi16(v, Pair(Load(x - 3 * step), Load(x + 3 * step), t[3]));
}

// Sample 2k is e[k]. Its neighbours at distance 1 are o[k - 1] and o[k], at distance 3 o[k - 2]
// and o[k + 1], and at distances 2 and 4 they are even entries. This is why index 0 needs e[-2]
// and o[-2].
__m128i LowSplit(const int16_t* e, const int16_t* o) {
  const int16_t* t = kAnalysisLowTaps;
  __m128i v = Tap(Load(e), t[0]);
  v = _mm_add_epi16(v, Pair(Load(o - 1), Load(o), t[1]));
  v = _mm_sub_epi16(v, Pair(Load(e - 1), Load(e + 1), t[2]));
  v = _mm_sub_epi16(v, Pair(Load(o - 2), Load(o + 1), t[3]));
  return _mm_add_epi16(v, Pair(Load(e - 2), Load(e + 2), t[4]));
}

// Centred on sample 2k + 1, which is o[k]: distance 1 reaches e[k] and e[k + 1], distance 3 e[k -
// 1] and e[k + 2].
__m128i HighSplit(const int16_t* e, const int16_t* o) {
  const int16_t* t = kAnalysisHighTaps;
  __m128i v = Tap(Load(o), t[0]);
  v = _mm_sub_epi16(v, Pair(Load(e), Load(e + 1), t[1]));
  v = _mm_add_epi16(v, Pair(Load(o - 1), Load(o + 1), t[2]));
  return _mm_sub_epi16(v, Pair(Load(e - 1), Load(e + 2), t[3]));
}

// Even lanes of `a` then of `b` (8 entries), and the odd lanes likewise.
__m128i EvenLanes(__m128i a, __m128i b) {
  // The pack saturates signed 32-bit values, so each even lane is sign-extended first. A lane of
  // -28672 left zero-extended would read as 36864 and be clamped to 32767.
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}
__m128i OddLanes(__m128i a, __m128i b) { return _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)); }

// Writes 8 bytes only, so a half-filled result does not overwrite the entries after it.
void StoreLow4(int16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

void Finish(bool nonTemporal) {
  // Non-temporal stores are weakly ordered; the fence puts them ahead of any store that follows.
  if (nonTemporal) _mm_sfence();
}

void VerticalLow(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool nonTemporal) {
  uint32_t c = 0;
  for (; c + 8 <= n; c += 8) Store(out + c, QuantiseLanes(LowAt(s + c, pitch), factor), nonTemporal);
  Finish(nonTemporal);
  // With n a multiple of 4, exactly 4 columns can be left. The reference stores them normally, so
  // the fence above already covers every streamed entry.
  if (c < n) kAnalysisOpsScalar.verticalLow(out + c, s + c, pitch, n - c, factor, nonTemporal);
}

void VerticalHigh(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool nonTemporal) {
  uint32_t c = 0;
  for (; c + 8 <= n; c += 8) Store(out + c, QuantiseLanes(HighAt(s + c, pitch), factor), nonTemporal);
  Finish(nonTemporal);
  if (c < n) kAnalysisOpsScalar.verticalHigh(out + c, s + c, pitch, n - c, factor, nonTemporal);
}

void VerticalLowSplit(int16_t* e, int16_t* o, const int16_t* s, ptrdiff_t pitch, uint32_t n) {
  uint32_t c = 0;
  for (; c + 16 <= n; c += 16) {
    const __m128i a = LowAt(s + c, pitch), b = LowAt(s + c + 8, pitch);
    Store(e + c / 2, EvenLanes(a, b), false);
    Store(o + c / 2, OddLanes(a, b), false);
  }
  // One vector of eight results remains. Passing it twice puts its four even (or odd) lanes in the
  // lower half, and just that half is stored.
  if (c < n) {  // n is a multiple of 8
    const __m128i a = LowAt(s + c, pitch);
    StoreLow4(e + c / 2, EvenLanes(a, a));
    StoreLow4(o + c / 2, OddLanes(a, a));
  }
}

void SplitRow(int16_t* low, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n, uint32_t factor,
              bool nonTemporal) {
  uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    // The low half is stored through the cache even when nonTemporal is set; the flag applies to
    // `high` alone.
    Store(low + k, LowSplit(e + k, o + k), false);
    Store(high + k, QuantiseLanes(HighSplit(e + k, o + k), factor), nonTemporal);
  }
  Finish(nonTemporal);
  if (k < n) kAnalysisOpsScalar.splitRow(low + k, high + k, e + k, o + k, n - k, factor, nonTemporal);
}

void SplitRowToSplit(int16_t* le, int16_t* lo, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n,
                     uint32_t factor, bool nonTemporal) {
  uint32_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m128i a = LowSplit(e + k, o + k), b = LowSplit(e + k + 8, o + k + 8);
    Store(le + k / 2, EvenLanes(a, b), false);
    Store(lo + k / 2, OddLanes(a, b), false);
    Store(high + k, QuantiseLanes(HighSplit(e + k, o + k), factor), nonTemporal);
    Store(high + k + 8, QuantiseLanes(HighSplit(e + k + 8, o + k + 8), factor), nonTemporal);
  }
  if (k < n) {  // n is a multiple of 8
    const __m128i a = LowSplit(e + k, o + k);
    StoreLow4(le + k / 2, EvenLanes(a, a));
    StoreLow4(lo + k / 2, OddLanes(a, a));
    Store(high + k, QuantiseLanes(HighSplit(e + k, o + k), factor), nonTemporal);
  }
  // Unlike in SplitRow, the remainder above may stream too, so the fence has to come after it.
  Finish(nonTemporal);
}

// The three colour bytes of 8 pixels, in 16-bit lanes.
struct Channels {
  __m128i r, g, b;
};

// Byte `shift / 8` of every 32-bit pixel of two vectors of 4 pixels, as 8 lanes.
__m128i PixelByte(__m128i a, __m128i b, int shift) {
  const __m128i mask = _mm_set1_epi32(0xFF);
  // Masking leaves 0 to 255 in each 32-bit lane, well inside the range the signed pack keeps
  // unchanged.
  return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, shift), mask), _mm_and_si128(_mm_srli_epi32(b, shift), mask));
}

Channels GatherRgb(const uint8_t* px, AnalysisLayout layout) {
  if (layout == AnalysisLayout::kRgb || layout == AnalysisLayout::kBgr) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16));
    // The fourth byte of each pixel is loaded but never used.
    const __m128i first = PixelByte(a, b, 0), second = PixelByte(a, b, 8), third = PixelByte(a, b, 16);
    return layout == AnalysisLayout::kRgb ? Channels{first, second, third} : Channels{third, second, first};
  }
  alignas(16) int16_t r[8], g[8], b[8];
  const bool bgr = layout == AnalysisLayout::kBgr24;
  // Three-byte pixels are picked apart one by one. The last byte read is px[23], so the final pass
  // does not run past the row as a 32-byte load would.
  for (int i = 0; i < 8; ++i) {
    const uint8_t* p = px + 3 * i;
    r[i] = bgr ? p[2] : p[0];
    g[i] = p[1];
    b[i] = bgr ? p[0] : p[2];
  }
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(r)), _mm_load_si128(reinterpret_cast<const __m128i*>(g)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(b))};
}

__m128i ColourLanes(const Channels& ch, int16_t kr, int16_t kg, int16_t kb) {
  // A byte shifted left by 5 is at most 8160, so it stays positive in a signed lane. Each product
  // is floor(v * c / 2048), floored separately before the sum.
  const auto product = [](__m128i v, int16_t c) { return _mm_mulhi_epi16(_mm_slli_epi16(v, 5), _mm_set1_epi16(c)); };
  return _mm_add_epi16(_mm_add_epi16(product(ch.r, kr), product(ch.g, kg)), product(ch.b, kb));
}

void StoreTwo(int16_t* p, __m128i v) {
  // Goes through memcpy because p is aligned for int16_t only. Exactly two entries are written.
  const int32_t bits = _mm_cvtsi128_si32(v);
  std::memcpy(p, &bits, sizeof bits);
}

// Chroma of the even pixels of a pass (lanes 0, 2, 4, 6) to e (lanes 0, 4) and o (lanes 2, 6).
void StoreChroma(int16_t* e, int16_t* o, __m128i v) {
  const __m128i even = EvenLanes(v, v);  // pixels 0, 2, 4, 6
  StoreTwo(e, EvenLanes(even, even));
  StoreTwo(o, OddLanes(even, even));
}

void Convert(const uint8_t* pixels, uint32_t count, AnalysisLayout layout, const ConvertTargets& to, bool prefetch) {
  const uint32_t whole = count / 8;
  // Eight pixels of 2, 4 or 3 bytes each.
  const int bytesPerPass = layout == AnalysisLayout::kYuy2                                    ? 16
                           : layout == AnalysisLayout::kRgb || layout == AnalysisLayout::kBgr ? 32
                                                                                              : 24;
  for (uint32_t pass = 0; pass < whole; ++pass) {
    const uint8_t* px = pixels + pass * bytesPerPass;
    if (prefetch) _mm_prefetch(reinterpret_cast<const char*>(px) + 32, _MM_HINT_NTA);  // never faults
    __m128i y, cb, cr;
    if (layout == AnalysisLayout::kYuy2) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
      const __m128i bias = _mm_set1_epi16(2048);
      const __m128i lo = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
      const __m128i hi = _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
      // Maps a byte b to 16 * b - 2048: 128 becomes 0, 16 becomes -1792 and 255 becomes 2032.
      const __m128i samples0 = _mm_sub_epi16(_mm_slli_epi16(lo, 4), bias);  // Y0 U Y1 V Y2 U Y3 V
      const __m128i samples1 = _mm_sub_epi16(_mm_slli_epi16(hi, 4), bias);
      y = EvenLanes(samples0, samples1);
      const __m128i uv = OddLanes(samples0, samples1);  // U0 V0 U1 V1 U2 V2 U3 V3
      // Chroma index j sits in lane 2j of the pixel-wise form StoreChroma expects.
      cb = _mm_unpacklo_epi16(EvenLanes(uv, uv), _mm_setzero_si128());
      cr = _mm_unpacklo_epi16(OddLanes(uv, uv), _mm_setzero_si128());
    } else {
      const Channels ch = GatherRgb(px, layout);
      // Black gives -1792, the same as a YUY2 luma byte of 16. White gives 1047 + 2056 + 399 -
      // 1792 = 1710.
      y = _mm_sub_epi16(ColourLanes(ch, 8414, 16519, 3208), _mm_set1_epi16(1792));
      // The weights of each chroma sum add up to 0, so greys land at 0 or just below because of
      // the floors: white gives -605 - 1188 + 1791 = -2.
      cb = ColourLanes(ch, -4857, -9535, 14392);
      cr = ColourLanes(ch, 14392, -12052, -2340);
    }
    StoreLow4(to.ye + 4 * pass, EvenLanes(y, y));
    StoreLow4(to.yo + 4 * pass, OddLanes(y, y));
    // cbe alone decides for all four chroma pointers; they are either all given or all unused.
    if (to.cbe != nullptr) {
      StoreChroma(to.cbe + 2 * pass, to.cbo + 2 * pass, cb);
      StoreChroma(to.cre + 2 * pass, to.cro + 2 * pass, cr);
    }
  }
  // The reference converts the last 1 to 7 pixels and zero-fills their pass. For count = 21, two
  // passes run here and 5 pixels remain, starting at entry 8 of ye and yo and entry 4 of each
  // chroma half.
  if (whole * 8 < count) {
    ConvertTargets rest = to;
    rest.ye += 4 * whole;
    rest.yo += 4 * whole;
    if (rest.cbe != nullptr) {
      rest.cbe += 2 * whole;
      rest.cbo += 2 * whole;
      rest.cre += 2 * whole;
      rest.cro += 2 * whole;
    }
    kAnalysisOpsScalar.convert(pixels + whole * bytesPerPass, count - whole * 8, layout, rest, prefetch);
  }
}

}  // namespace

const AnalysisOps kAnalysisOpsSse2 = {Convert, VerticalLow, VerticalHigh, VerticalLowSplit, SplitRow, SplitRowToSplit};

}  // namespace kvkernels
