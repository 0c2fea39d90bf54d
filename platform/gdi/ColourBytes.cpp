// ColourBytes.cpp - four pixels per SSE2 step (x86-64 always has SSE2), the rest one at a time.
#include "platform/gdi/ColourBytes.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>

namespace kvgdi {

void copyColourBytes(const void* in, size_t count, uint32_t* out) {
  static_assert(std::endian::native == std::endian::little, "pixels are stored blue byte first");
  const auto* at = static_cast<const uint8_t*>(in);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(pixels, colour));
  }
  for (; i < count; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, at + i * 4, sizeof pixel);
    out[i] = pixel & 0x00FFFFFFu;
  }
}

}  // namespace kvgdi
