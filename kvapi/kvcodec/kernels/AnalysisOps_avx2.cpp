// AnalysisOps_avx2.cpp - the analysis filter primitives on sixteen 16-bit lanes.
//
// Each lane does the reference's arithmetic exactly (vpmulhw floors the upper half, vpaddw and
// vpsubw wrap). The conversion and the remainders of rows are the SSE2 twin's. This file calls no
// inline function of a shared header: one compiled here with AVX2 could be the copy the linker
// keeps for every caller.
#include <immintrin.h>

#include "kvapi/kvcodec/kernels/AnalysisOps.h"

namespace kvkernels {
namespace {

// Splits 16-bit signals into low-pass and high-pass halves, sixteen lanes at a time. Tap and Pair
// scale one sample or a symmetric pair; LowAt and HighAt sum them for neighbours a given step
// apart, LowSplit and HighSplit for a signal already separated by parity. The row functions run
// these over whole vectors, quantise where asked, store the lanes and pass what is left to the
// SSE2 table, which also takes the whole conversion. No state is kept between calls.
constexpr int16_t kLow[5] = {19757, 8745, 2563, 553, 877};
// Taps are scaled by 32768 and the last two carry a minus sign, so HighAt adds the -943 pair and
// subtracts the -1495 one. Both arrays must equal the reference's taps, or the twins stop
// agreeing.
constexpr int16_t kHigh[4] = {18270, 9687, -943, -1495};

__m256i Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

void Store(int16_t* p, __m256i v, bool nonTemporal) {
  if (!nonTemporal) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    return;
  }
  // 8-byte non-temporal stores need no alignment, and nominal rows start at any even address.
  const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
  _mm_stream_si64(reinterpret_cast<long long*>(p), _mm_cvtsi128_si64(lo));
  _mm_stream_si64(reinterpret_cast<long long*>(p + 4), _mm_cvtsi128_si64(_mm_unpackhi_epi64(lo, lo)));
  _mm_stream_si64(reinterpret_cast<long long*>(p + 8), _mm_cvtsi128_si64(hi));
  _mm_stream_si64(reinterpret_cast<long long*>(p + 12), _mm_cvtsi128_si64(_mm_unpackhi_epi64(hi, hi)));
}

// Doubling, then keeping the upper half of the product, gives floor(v * c / 32768): with c =
// 19757, v = 100 gives 60 and v = -100 gives -61. The doubling wraps once v leaves -16384 to
// 16383.
__m256i Tap(__m256i v, int16_t c) { return _mm256_mulhi_epi16(_mm256_add_epi16(v, v), _mm256_set1_epi16(c)); }
__m256i Pair(__m256i a, __m256i b, int16_t c) { return Tap(_mm256_add_epi16(a, b), c); }

__m256i QuantiseLanes(__m256i v, uint32_t factor) {
  // Tested before the mask below, which would turn kNoQuantiser into the ordinary factor 0xFFFF.
  if (factor == kNoQuantiser) return v;
  // The multiplier is four times the factor, so the result is v * factor / 16384 while the factor
  // is below 8192 and m stays positive. Factor 4096 gives m = 16384: v = 10 becomes 2, v = -10
  // floors to -3 and is then raised to -2.
  const int16_t m = static_cast<int16_t>(static_cast<uint16_t>((factor & 0xFFFFu) << 2));
  const __m256i t = _mm256_mulhi_epi16(v, _mm256_set1_epi16(m));
  return _mm256_sub_epi16(t, _mm256_srai_epi16(t, 15));  // +1 where negative
}

// Reads four steps to either side of x. A flat signal of 100 comes back unchanged: 60 + 53 - 15 -
// 3 + 5 = 100.
__m256i LowAt(const int16_t* x, ptrdiff_t step) {
  __m256i v = Tap(Load(x), kLow[0]);
  v = _mm256_add_epi16(v, Pair(Load(x - step), Load(x + step), kLow[1]));
  v = _mm256_sub_epi16(v, Pair(Load(x - 2 * step), Load(x + 2 * step), kLow[2]));
  v = _mm256_sub_epi16(v, Pair(Load(x - 3 * step), Load(x + 3 * step), kLow[3]));
  return _mm256_add_epi16(v, Pair(Load(x - 4 * step), Load(x + 4 * step), kLow[4]));
}

// Reads three steps to either side. A flat signal of 100 cancels out: 55 - 59 - 6 + 10 = 0.
__m256i HighAt(const int16_t* x, ptrdiff_t step) {
  __m256i v = Tap(Load(x), kHigh[0]);
  v = _mm256_sub_epi16(v, Pair(Load(x - step), Load(x + step), kHigh[1]));
  v = _mm256_add_epi16(v, Pair(Load(x - 2 * step), Load(x + 2 * step), kHigh[2]));
  return _mm256_sub_epi16(v, Pair(Load(x - 3 * step), Load(x + 3 * step), kHigh[3]));
}

__m256i LowSplit(const int16_t* e, const int16_t* o) {
  __m256i v = Tap(Load(e), kLow[0]);
  v = _mm256_add_epi16(v, Pair(Load(o - 1), Load(o), kLow[1]));
  v = _mm256_sub_epi16(v, Pair(Load(e - 1), Load(e + 1), kLow[2]));
  v = _mm256_sub_epi16(v, Pair(Load(o - 2), Load(o + 1), kLow[3]));
  return _mm256_add_epi16(v, Pair(Load(e - 2), Load(e + 2), kLow[4]));
}

__m256i HighSplit(const int16_t* e, const int16_t* o) {
  __m256i v = Tap(Load(o), kHigh[0]);
  v = _mm256_sub_epi16(v, Pair(Load(e), Load(e + 1), kHigh[1]));
  v = _mm256_add_epi16(v, Pair(Load(o - 1), Load(o + 1), kHigh[2]));
  return _mm256_sub_epi16(v, Pair(Load(e - 1), Load(e + 2), kHigh[3]));
}

// Even lanes of `a` then of `b` (16 entries), and the odd lanes likewise; the pack works per
// 128-bit half, so the 64-bit quarters are put back in order.
__m256i EvenLanes(__m256i a, __m256i b) {
  // Shifting left and arithmetically back sign-extends the even lane, so the saturating pack
  // leaves each value as it is.
  const __m256i packed = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16),
                                            _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
  return _mm256_permute4x64_epi64(packed, 0xD8);
}
__m256i OddLanes(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16)), 0xD8);
}

void Finish(bool nonTemporal) {
  if (nonTemporal) _mm_sfence();
}

void VerticalLow(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool nonTemporal) {
  uint32_t c = 0;
  // For n = 28 this loop does columns 0 to 15; the SSE2 twin then gets 12, does 8 and leaves 4 to
  // the reference.
  for (; c + 16 <= n; c += 16) Store(out + c, QuantiseLanes(LowAt(s + c, pitch), factor), nonTemporal);
  Finish(nonTemporal);
  if (c < n) kAnalysisOpsSse2.verticalLow(out + c, s + c, pitch, n - c, factor, nonTemporal);
}

void VerticalHigh(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool nonTemporal) {
  uint32_t c = 0;
  for (; c + 16 <= n; c += 16) Store(out + c, QuantiseLanes(HighAt(s + c, pitch), factor), nonTemporal);
  Finish(nonTemporal);
  if (c < n) kAnalysisOpsSse2.verticalHigh(out + c, s + c, pitch, n - c, factor, nonTemporal);
}

void VerticalLowSplit(int16_t* e, int16_t* o, const int16_t* s, ptrdiff_t pitch, uint32_t n) {
  uint32_t c = 0;
  // The step of 32 columns fills one whole vector of each output and keeps c even, so the
  // remainder starts on an even column and parity still holds.
  for (; c + 32 <= n; c += 32) {
    const __m256i a = LowAt(s + c, pitch), b = LowAt(s + c + 16, pitch);
    Store(e + c / 2, EvenLanes(a, b), false);
    Store(o + c / 2, OddLanes(a, b), false);
  }
  if (c < n) kAnalysisOpsSse2.verticalLowSplit(e + c / 2, o + c / 2, s + c, pitch, n - c);
}

void SplitRow(int16_t* low, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n, uint32_t factor,
              bool nonTemporal) {
  uint32_t k = 0;
  for (; k + 16 <= n; k += 16) {
    Store(low + k, LowSplit(e + k, o + k), false);
    Store(high + k, QuantiseLanes(HighSplit(e + k, o + k), factor), nonTemporal);
  }
  Finish(nonTemporal);
  if (k < n) kAnalysisOpsSse2.splitRow(low + k, high + k, e + k, o + k, n - k, factor, nonTemporal);
}

void SplitRowToSplit(int16_t* le, int16_t* lo, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n,
                     uint32_t factor, bool nonTemporal) {
  uint32_t k = 0;
  for (; k + 32 <= n; k += 32) {
    // Both low vectors are needed before either store, since le and lo each take lanes from a and
    // from b.
    const __m256i a = LowSplit(e + k, o + k), b = LowSplit(e + k + 16, o + k + 16);
    Store(le + k / 2, EvenLanes(a, b), false);
    Store(lo + k / 2, OddLanes(a, b), false);
    Store(high + k, QuantiseLanes(HighSplit(e + k, o + k), factor), nonTemporal);
    Store(high + k + 16, QuantiseLanes(HighSplit(e + k + 16, o + k + 16), factor), nonTemporal);
  }
  Finish(nonTemporal);
  if (k < n)
    kAnalysisOpsSse2.splitRowToSplit(le + k / 2, lo + k / 2, high + k, e + k, o + k, n - k, factor, nonTemporal);
}

void Convert(const uint8_t* pixels, uint32_t count, AnalysisLayout layout, const ConvertTargets& to, bool prefetch) {
  kAnalysisOpsSse2.convert(pixels, count, layout, to, prefetch);
}

}  // namespace

// Entries are matched to AnalysisOps by position. VerticalLow and VerticalHigh share a signature,
// so swapping them would still compile.
const AnalysisOps kAnalysisOpsAvx2 = {Convert, VerticalLow, VerticalHigh, VerticalLowSplit, SplitRow, SplitRowToSplit};

}  // namespace kvkernels
