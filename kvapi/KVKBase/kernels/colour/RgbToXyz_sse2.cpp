// RgbToXyz_sse2.cpp - RGB to XYZ, eight pixels a step in 16-bit lanes.
#include <emmintrin.h>

#include <cstring>

#include "kvapi/KVKBase/kernels/colour/RgbToXyz_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Copying through memcpy allows any address, which the 3-byte steps between 24-bit pixels require.
int32_t load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Four pixels as dwords; 24-bit pixels take the next pixel's first byte as their fourth.
__m128i loadPixels(const uint8_t* p, uint32_t bytes) {
  if (bytes == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_setr_epi32(load32(p), load32(p + 3), load32(p + 6), load32(p + 9));
}

// Byte `shift / 8` of eight pixels, times 4, as words.
__m128i channel4(__m128i lo, __m128i hi, int shift) {
  // The mask drops the neighbouring channels and, for 24-bit pixels, the borrowed fourth byte.
  const __m128i byte = _mm_set1_epi32(0xFF);
  // Values are at most 255, so the signed pack never saturates, and times 4 they reach 1020, well
  // inside a signed word.
  return _mm_slli_epi16(
      _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, shift), byte), _mm_and_si128(_mm_srli_epi32(hi, shift), byte)),
      2);
}

// The high half of each 16-bit product is (4 v x c) >> 16, the same per-term rounding as the
// scalar reference. Adding full products before the shift would give different bytes. The sums
// stay small, 276 at most, so the word additions cannot overflow.
__m128i terms(__m128i r4, __m128i g4, __m128i b4, int cr, int cg, int cb) {
  return _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(r4, _mm_set1_epi16(static_cast<int16_t>(cr))),
                                     _mm_mulhi_epi16(g4, _mm_set1_epi16(static_cast<int16_t>(cg)))),
                       _mm_mulhi_epi16(b4, _mm_set1_epi16(static_cast<int16_t>(cb))));
}

// The unsigned pack does the clamping to 0..255, turning 276 into 255; only the low eight bytes
// are stored.
void store8(uint8_t* p, __m128i words) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

}  // namespace

void convertRgbToXyz_sse2(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                          uint32_t width, uint32_t rows, uint32_t bytesPerPixel, bool redFirst) {
  // Width rounded down to a multiple of 8: 21 gives 16, leaving 5 pixels for the scalar code.
  const uint32_t whole = width / 8 * 8;
  for (uint32_t row = 0; row < rows; ++row) {
    const uint8_t* in = areaRow(src, srcPitch, row);
    uint8_t* rx = areaRow(x, planePitch, row);
    uint8_t* ry = areaRow(y, planePitch, row);
    uint8_t* rz = areaRow(z, planePitch, row);
    for (uint32_t i = 0; i < whole; i += 8) {
      const uint8_t* p = in + bytesPerPixel * i;
      // The second half starts four pixels on, at byte 16 for 32-bit pixels and byte 12 for 24-bit
      // ones.
      const __m128i lo = loadPixels(p, bytesPerPixel), hi = loadPixels(p + 4 * bytesPerPixel, bytesPerPixel);
      const __m128i first = channel4(lo, hi, 0), g4 = channel4(lo, hi, 8), third = channel4(lo, hi, 16);
      const __m128i r4 = redFirst ? first : third, b4 = redFirst ? third : first;
      store8(rx + i, terms(r4, g4, b4, 6758, 5859, 2956));
      store8(ry + i, terms(r4, g4, b4, 3484, 11717, 1182));
      store8(rz + i, terms(r4, g4, b4, 317, 1953, 15569));
    }
  }
  // The leftover columns of all rows go to the reference in one call. The pointers move right by
  // the finished pixels while the pitches stay as they are, so each row still lines up. Below 8
  // pixels, whole is 0 and the reference does all the work.
  if (whole < width)
    convertRgbToXyz_scalar(src + bytesPerPixel * whole, srcPitch, x + whole, y + whole, z + whole, planePitch,
                           width - whole, rows, bytesPerPixel, redFirst);
}
