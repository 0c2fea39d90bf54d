// TemporalAverage_avx2.cpp - temporal averages in AVX2: weights looked up by byte shuffles, blends
// in 16-bit lanes (32-bit for the 16-bit samples).
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/TemporalAverage_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Folds new samples into the running average 32 byte pixels or 16 words at a time. For each block
// the stored age and the trigger give the effective age, a table shuffle turns that into a weight,
// the blend goes to the average, and the stepped age goes back to the age plane. Columns that do
// not fill a block are handed to the SSE2 twin after the block loop. Unpacks and packs work within
// 128-bit halves, so they must stay paired for pixels to keep their order.
__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
__m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// The weights by age 0 to 15 (age 0 and ages past the table weigh 0), for byte shuffles.
__m128i weightTable(const AgeWeights& w) {
  // Entry 0 stays zero because weights[0] belongs to age 1; the table holds 16 entries, so count
  // must not exceed 15.
  alignas(16) uint8_t table[16] = {};
  for (int k = 0; k < w.count; ++k) table[k + 1] = w.weights[k];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

// Byte-lane age arithmetic of one weighting, in 32 lanes (the 128-bit forms use the low half).
struct AgeLanes {
  // The table is repeated in both 128-bit halves because the byte shuffle looks up each half
  // separately.
  explicit AgeLanes(const AgeWeights& w)
      : table(_mm256_broadcastsi128_si256(weightTable(w))),
        one(_mm256_set1_epi8(1)),
        cap(_mm256_set1_epi8(static_cast<char>(w.cap))),
        high(_mm256_set1_epi8(static_cast<char>(0xF0))) {}

  __m256i restarted(__m256i age, __m256i trigger) const {
    // The blend picks 1 where the trigger equals 1 and the OR elsewhere, so age 4 with trigger 2
    // becomes 6, not 2.
    return _mm256_blendv_epi8(_mm256_or_si256(age, trigger), one, _mm256_cmpeq_epi8(trigger, one));
  }
  __m256i weightOf(__m256i age) const {
    // The shuffle indexes with the low four bits when bit 7 is clear, so age 17 would fetch the
    // weight of age 1. Clearing lanes with a nonzero high nibble makes those ages weigh 0.
    const __m256i small = _mm256_cmpeq_epi8(_mm256_and_si256(age, high), _mm256_setzero_si256());
    return _mm256_and_si256(_mm256_shuffle_epi8(table, age), small);
  }
  __m256i stepped(__m256i age) const {
    const __m256i next = _mm256_add_epi8(age, one);
    // The compare is signed: after age 127 the next value, 128, reads as -128 and is stored
    // uncapped, and 255 wraps to 0.
    return _mm256_blendv_epi8(next, cap, _mm256_cmpgt_epi8(next, cap));
  }

  const __m256i table, one, cap, high;
};

__m128i low(__m256i v) { return _mm256_castsi256_si128(v); }

}  // namespace

void temporalAverage8_avx2(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                           uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                           int32_t agePitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 32 * 32;
  const AgeLanes lanes(weights);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i denominator = _mm256_set1_epi16(static_cast<short>(1 << weights.shift));
  const __m256i half = _mm256_srli_epi16(denominator, 1);
  const __m128i shift = _mm_cvtsi32_si128(weights.shift);
  const auto blend = [&](__m256i n, __m256i v, __m256i w) {
    // With D at most 64 and w at most D, the sum plus half is at most 64 * 255 + 32 = 16352, so
    // 16-bit lanes do not overflow and the logical shift is correct.
    const __m256i sum =
        _mm256_add_epi16(_mm256_mullo_epi16(w, n), _mm256_mullo_epi16(_mm256_sub_epi16(denominator, w), v));
    return _mm256_srl_epi16(_mm256_add_epi16(sum, half), shift);
  };
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < whole; i += 32) {
      const __m256i a1 = lanes.restarted(load(a + i), load(t + i));
      const __m256i w = lanes.weightOf(a1);
      const __m256i vn = load(n + i), vv = load(v + i);
      const __m256i lo =
          blend(_mm256_unpacklo_epi8(vn, zero), _mm256_unpacklo_epi8(vv, zero), _mm256_unpacklo_epi8(w, zero));
      const __m256i hi =
          blend(_mm256_unpackhi_epi8(vn, zero), _mm256_unpackhi_epi8(vv, zero), _mm256_unpackhi_epi8(w, zero));
      // The pack undoes the unpacks half by half, restoring pixel order. Blended values never
      // exceed 255, so its saturation changes nothing.
      store(v + i, _mm256_packus_epi16(lo, hi));
      store(a + i, lanes.stepped(a1));
    }
  }
  // The pointers move right by the finished columns while the pitches stay, so the SSE2 twin
  // covers the remaining columns of every row. With width below 32 it does all the work.
  if (whole < width)
    temporalAverage8_sse2(weights, image + whole, average + whole, trigger + whole, age + whole, imagePitch,
                          averagePitch, triggerPitch, agePitch, width - whole, rows);
}

void temporalAverage16_avx2(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                            int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                            int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold) {
  const uint32_t whole = width / 16 * 16;
  const AgeLanes lanes(weights);
  // The 16-bit form fixes D at 64 and the shift at 6 without reading weights.shift, so it needs a
  // table whose shift is 6.
  const __m256i full = _mm256_set1_epi16(64), half = _mm256_set1_epi32(32);
  const __m256i t16 = _mm256_set1_epi16(static_cast<short>(threshold));
  // Saturation turns the negation of -32768 into 32767 instead of wrapping, so the band test below
  // then matches no sample.
  const __m256i negT = _mm256_subs_epi16(_mm256_setzero_si256(), t16);
  for (uint32_t y = 0; y < rows; ++y) {
    int16_t* n = areaRow(image, imagePitch, y);
    int16_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m256i vn = load(n + i);
      // Both compares are strict: T = 10 selects -9 to 9, while T = 0 or a negative T selects
      // nothing.
      const __m256i dead = _mm256_and_si256(_mm256_cmpgt_epi16(vn, negT), _mm256_cmpgt_epi16(t16, vn));
      const __m256i vv = _mm256_andnot_si256(dead, load(v + i));
      // The casts leave the upper 16 byte lanes undefined. That does no harm, as the age steps do
      // not cross lanes and only the low half is used afterwards.
      const __m256i a1 = lanes.restarted(_mm256_castsi128_si256(load16(a + i)), _mm256_castsi128_si256(load16(t + i)));
      const __m256i w = _mm256_cvtepu8_epi16(low(lanes.weightOf(a1)));
      const __m256i keep = _mm256_sub_epi16(full, w);
      // Interleaving n with v and w with 64 - w lets one multiply-add form n * w + v * (64 - w) in
      // 32 bits; the arithmetic shift keeps the sign of negative samples.
      const __m256i lo = _mm256_srai_epi32(
          _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(vn, vv), _mm256_unpacklo_epi16(w, keep)), half), 6);
      const __m256i hi = _mm256_srai_epi32(
          _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(vn, vv), _mm256_unpackhi_epi16(w, keep)), half), 6);
      const __m256i result = _mm256_packs_epi32(lo, hi);
      store(v + i, result);
      store(n + i, result);
      store16(a + i, low(lanes.stepped(a1)));
    }
  }
  // Image and average advance in 16-bit samples, trigger and age in bytes, so the same count
  // reaches the same column in all four.
  if (whole < width)
    temporalAverage16_sse2(weights, image + whole, imagePitch, average + whole, averagePitch, trigger + whole,
                           triggerPitch, age + whole, agePitch, width - whole, rows, threshold);
}
