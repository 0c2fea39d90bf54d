// TemporalSteps_sse2.cpp - the temporal steps on eight 16-bit lanes.
#include <emmintrin.h>

#include "kvapi/kvcodec/kernels/TemporalSteps_internal.h"

namespace kvkernels {
namespace {

// Supplies the 16-bit arithmetic on eight samples at once from which MakeTemporalOps builds the
// SSE2 table. Loads and stores take unaligned pointers, and plain sums wrap at 16 bits.
struct Sse2Lanes {
  using V = __m128i;
  static constexpr size_t kLanes = 8;
  static V Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(int16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V HalfSum(V a, V b) { return _mm_srai_epi16(_mm_add_epi16(a, b), 1); }
  static V Trunc(V v, int16_t m) {
    const V t = _mm_mulhi_epi16(v, _mm_set1_epi16(m));
    // The high half is floored, so a negative t is raised by one: v = -3, m = 16384 gives t = -1
    // and the result 0.
    return _mm_sub_epi16(t, _mm_srai_epi16(t, 15));  // +1 where negative
  }
  static V Round(V v, int16_t m) {
    const V t = _mm_mulhi_epi16(_mm_add_epi16(v, v), _mm_set1_epi16(m));
    return _mm_srai_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), 1);
  }
};

}  // namespace

const TemporalOps kTemporalOpsSse2 = temporal::MakeTemporalOps<Sse2Lanes>();

}  // namespace kvkernels
