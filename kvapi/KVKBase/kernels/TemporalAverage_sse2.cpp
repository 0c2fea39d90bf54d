// TemporalAverage_sse2.cpp - temporal averages in SSE2: ages and weights in byte lanes, blends in
// 16-bit lanes (32-bit for the 16-bit samples).
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/TemporalAverage_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Folds new samples into the running average 16 byte pixels, 8 luma pixels or 8 words at a time.
// AgeLanes, built once per call from the weight table, turns age and trigger bytes into weights
// and next ages; the blends then run in wider lanes and write the average, and for 16-bit samples
// the image too. Each function finishes its full blocks on all rows first and then passes the
// remaining right-hand columns to its scalar reference. The AVX2 twins hand their own leftover
// columns to the byte and 16-bit functions here.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
__m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
// Stands in for a byte blend instruction, which SSE2 lacks. Each mask lane must be all ones or all
// zeros, as the compares produce.
__m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Byte-lane age arithmetic of one weighting.
struct AgeLanes {
  explicit AgeLanes(const AgeWeights& w)
      : count(w.count), one(_mm_set1_epi8(1)), cap(_mm_set1_epi8(static_cast<char>(w.cap))) {
    // Only the first count entries are filled, and weightOf reads no further. The arrays hold 9,
    // the same limit as AgeWeights::weights.
    for (int k = 0; k < count; ++k) {
      ages[k] = _mm_set1_epi8(static_cast<char>(k + 1));
      weights[k] = _mm_set1_epi8(static_cast<char>(w.weights[k]));
    }
  }

  __m128i restarted(__m128i age, __m128i trigger) const {
    // A trigger of 1 must be tested before the OR is used: age 4 with trigger 1 would otherwise
    // become 5 instead of restarting at 1.
    return select(_mm_cmpeq_epi8(trigger, one), one, _mm_or_si128(age, trigger));
  }
  __m128i weightOf(__m128i age) const {
    __m128i w = _mm_setzero_si128();
    // SSE2 has no byte shuffle for a table lookup, so the age is compared with each table age in
    // turn. At most one compare matches a lane, so the OR collects a single weight, and an
    // unmatched age such as 0 or 200 stays at 0.
    for (int k = 0; k < count; ++k) w = _mm_or_si128(w, _mm_and_si128(_mm_cmpeq_epi8(age, ages[k]), weights[k]));
    return w;
  }
  __m128i stepped(__m128i age) const {
    const __m128i next = _mm_add_epi8(age, one);
    // The compare is signed, as in the scalar code. With cap 4, age 4 steps to 5 and is held at 4,
    // while age 200 steps to 201, reads as negative and is kept.
    return select(_mm_cmpgt_epi8(next, cap), cap, next);
  }

  const int count;
  const __m128i one, cap;
  __m128i ages[9], weights[9];
};

// (w * n + (D - w) * v + D / 2) >> shift for eight 16-bit lanes.
__m128i blendLanes(__m128i n, __m128i v, __m128i w, __m128i denominator, __m128i half, int shift) {
  // The low halves of the products are enough, since w * n + (D - w) * v is at most 64 * 255. For
  // D = 4, w = 3, n = 100 and v = 60 the result is (300 + 60 + 2) >> 2 = 90.
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(w, n), _mm_mullo_epi16(_mm_sub_epi16(denominator, w), v));
  return _mm_srl_epi16(_mm_add_epi16(sum, half), _mm_cvtsi32_si128(shift));
}

}  // namespace

void temporalAverage8_sse2(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                           uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                           int32_t agePitch, uint32_t width, uint32_t rows) {
  // Rounds down to full blocks, so the 16-byte loads and stores stay within the row's width.
  const uint32_t whole = width / 16 * 16;
  const AgeLanes lanes(weights);
  const __m128i zero = _mm_setzero_si128(), denominator = _mm_set1_epi16(static_cast<short>(1 << weights.shift));
  const __m128i half = _mm_srli_epi16(denominator, 1);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i a1 = lanes.restarted(load(a + i), load(t + i));
      const __m128i w = lanes.weightOf(a1);
      const __m128i vn = load(n + i), vv = load(v + i);
      // Interleaving with zero widens the bytes to 16 bits. Samples, averages and weights are
      // unpacked the same way, so each lane still belongs to one pixel.
      const __m128i lo = blendLanes(_mm_unpacklo_epi8(vn, zero), _mm_unpacklo_epi8(vv, zero),
                                    _mm_unpacklo_epi8(w, zero), denominator, half, weights.shift);
      const __m128i hi = blendLanes(_mm_unpackhi_epi8(vn, zero), _mm_unpackhi_epi8(vv, zero),
                                    _mm_unpackhi_epi8(w, zero), denominator, half, weights.shift);
      store(v + i, _mm_packus_epi16(lo, hi));
      // The stepped age comes from a1, not from the stored age, so a restarted pixel is stored as
      // 2 (for these caps) and takes the second weight next time.
      store(a + i, lanes.stepped(a1));
    }
  }
  if (whole < width)
    temporalAverage8_scalar(weights, image + whole, average + whole, trigger + whole, age + whole, imagePitch,
                            averagePitch, triggerPitch, agePitch, width - whole, rows);
}

void temporalAverageLuma_sse2(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                              uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                              int32_t agePitch, uint32_t width, uint32_t rows) {
  // Eight pixels fill one 16-byte register of packed luma and chroma, and use eight bytes of age
  // and trigger.
  const uint32_t whole = width / 8 * 8;
  const AgeLanes lanes(weights);
  // On little-endian x86 the low byte of each 16-bit lane is the even one, the luma sample; the
  // high byte is Cb or Cr.
  const __m128i zero = _mm_setzero_si128(), luma = _mm_set1_epi16(0x00FF);
  const __m128i denominator = _mm_set1_epi16(static_cast<short>(1 << weights.shift));
  const __m128i half = _mm_srli_epi16(denominator, 1);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < whole; i += 8) {
      const __m128i a1 = lanes.restarted(load8(a + i), load8(t + i));
      // The eight weights are widened to 16 bits to line up with the eight luma lanes.
      const __m128i w = _mm_unpacklo_epi8(lanes.weightOf(a1), zero);
      const __m128i vn = load(n + 2 * i);
      const __m128i blended = blendLanes(_mm_and_si128(vn, luma), _mm_and_si128(load(v + 2 * i), luma), w, denominator,
                                         half, weights.shift);
      // A blended value is at most 255, so its high byte is zero and the new image's chroma can be
      // ORed in without a pack.
      store(v + 2 * i, _mm_or_si128(blended, _mm_andnot_si128(luma, vn)));
      // Stores eight bytes only, because a full register would overwrite the ages of the next
      // eight pixels.
      store8(a + i, lanes.stepped(a1));
    }
  }
  // The image pointers are byte pointers and move by two bytes per pixel, the trigger and age
  // pointers by one.
  if (whole < width)
    temporalAverageLuma_scalar(weights, image + 2 * whole, average + 2 * whole, trigger + whole, age + whole,
                               imagePitch, averagePitch, triggerPitch, agePitch, width - whole, rows);
}

void temporalAverage16_sse2(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                            int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                            int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold) {
  const uint32_t whole = width / 8 * 8;
  const AgeLanes lanes(weights);
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(64), half = _mm_set1_epi32(32);
  const __m128i t16 = _mm_set1_epi16(static_cast<short>(threshold));
  // Saturating subtraction maps T = -32768 to 32767 rather than back to -32768, so no sample falls
  // in the band.
  const __m128i negT = _mm_subs_epi16(zero, t16);
  for (uint32_t y = 0; y < rows; ++y) {
    int16_t* n = areaRow(image, imagePitch, y);
    int16_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < whole; i += 8) {
      const __m128i vn = load(n + i);
      const __m128i dead = _mm_and_si128(_mm_cmpgt_epi16(vn, negT), _mm_cmpgt_epi16(t16, vn));
      // Lanes inside the band get a history of 0; the ages below are worked out the same way for
      // them.
      const __m128i vv = _mm_andnot_si128(dead, load(v + i));
      const __m128i a1 = lanes.restarted(load8(a + i), load8(t + i));
      const __m128i w = _mm_unpacklo_epi8(lanes.weightOf(a1), zero);
      const __m128i keep = _mm_sub_epi16(full, w);
      // The multiply-add pairs n with w and v with 64 - w. With n = -5, v = 0 and w = 32 the sum
      // is -160, plus 32 is -128, and the arithmetic shift gives -2.
      const __m128i lo = _mm_srai_epi32(
          _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(vn, vv), _mm_unpacklo_epi16(w, keep)), half), 6);
      const __m128i hi = _mm_srai_epi32(
          _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(vn, vv), _mm_unpackhi_epi16(w, keep)), half), 6);
      // The signed pack puts the low and high four results back in sample order. With weights from
      // 0 to 64 the mix stays between n and v, so nothing is clipped.
      const __m128i result = _mm_packs_epi32(lo, hi);
      store(v + i, result);
      // The image is overwritten as well, so the caller finds the averaged samples there
      // afterwards.
      store(n + i, result);
      store8(a + i, lanes.stepped(a1));
    }
  }
  if (whole < width)
    temporalAverage16_scalar(weights, image + whole, imagePitch, average + whole, averagePitch, trigger + whole,
                             triggerPitch, age + whole, agePitch, width - whole, rows, threshold);
}
