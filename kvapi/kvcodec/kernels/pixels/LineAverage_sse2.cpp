// LineAverage_sse2.cpp - the weighted blend on 16 bytes per step.
#include <emmintrin.h>

#include "kvapi/kvcodec/kernels/pixels/LineAverage_twins.h"

namespace kvkernels {

// Blends 16 bytes per step and hands the last n % 16 bytes to WeightedBlend_scalar, so both twins
// give the same bytes.
void WeightedBlend_sse2(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, bool nonTemporal,
                        const uint8_t* prefetch) {
  const __m128i one = _mm_set1_epi8(1), quarterMask = _mm_set1_epi8(static_cast<char>(0xFC));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    if (prefetch != nullptr) _mm_prefetch(reinterpret_cast<const char*>(prefetch + i), _MM_HINT_NTA);  // never faults
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // _mm_avg_epu8 rounds up, so the low bit of x ^ y is taken off again: 3 and 4 average to 4,
    // less 1 gives 3.
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(x, y), _mm_and_si128(_mm_xor_si128(x, y), one));  // floor
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    // SSE2 has no byte shift; clearing the low two bits first keeps the upper byte of each 16-bit
    // lane from leaking into the lower one.
    const __m128i quarter = _mm_srli_epi16(_mm_and_si128(diff, quarterMask), 2);
    const __m128i v = _mm_adds_epu8(mean, quarter);
    if (nonTemporal) {
      // 8-byte non-temporal stores need no alignment.
      _mm_stream_si64(reinterpret_cast<long long*>(out + i), _mm_cvtsi128_si64(v));
      _mm_stream_si64(reinterpret_cast<long long*>(out + i + 8), _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
  }
  // Streaming stores are weakly ordered; the fence puts them before later stores.
  if (nonTemporal) _mm_sfence();
  if (i < n) WeightedBlend_scalar(out + i, a + i, b + i, n - i, nonTemporal, nullptr);
}

}  // namespace kvkernels
