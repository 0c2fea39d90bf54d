// Fill_sse2.cpp - four streaming stores per 64 bytes, then a store fence.
#include <emmintrin.h>

#include "kvapi/kvcodec/Fill_sse2.h"

void sse2Fill(int8_t value, void* destination, uint32_t count) {
  const __m128i pattern = _mm_set1_epi8(value);
  __m128i* out = static_cast<__m128i*>(destination);
  for (uint32_t done = 0; done < count; done += 64, out += 4) {
    _mm_stream_si128(out, pattern);
    _mm_stream_si128(out + 1, pattern);
    _mm_stream_si128(out + 2, pattern);
    _mm_stream_si128(out + 3, pattern);
  }
  _mm_sfence();
}
