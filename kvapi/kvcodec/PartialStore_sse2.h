// PartialStore_sse2.h - stores the leading bytes of SSE2 registers and nothing past them.
//
// storeLeading(p, lo, hi, count) writes bytes 0 .. count - 1 of the 32 bytes lo:hi at p, through
// a stack copy; it ends an output row whose last block is partial, so that no byte past the row
// is written. storeLeading(p, v, count) does the same for the 16 bytes of v.
// REQUIRES: count <= 32 (<= 16 for the one-register form); p writable for count bytes.
//
// Thread safety: reentrant.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

inline void storeLeading(void* p, __m128i lo, __m128i hi, size_t count) {
  alignas(16) unsigned char block[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(block), lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(block + 16), hi);
  std::memcpy(p, block, count);
}

inline void storeLeading(void* p, __m128i v, size_t count) { storeLeading(p, v, _mm_setzero_si128(), count); }
