// LowBytes16_sse2.cpp - low-byte extraction and insertion by masking and packing, 16 samples a step.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/LowBytes16_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Extracts and inserts the low bytes of 16-bit samples with 128-bit registers, 16 samples a step.
// Extraction masks and packs two registers into one; insertion widens one register of bytes and
// merges it into two registers of destination samples. The last 0 to 15 columns go to the scalar
// twin, and this code itself finishes the columns the AVX2 twin leaves.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

}  // namespace

void mmxLowBytesOf16_sse2(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                          uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  // Clearing the high bytes keeps the lanes within 0 to 255, where the saturating pack leaves them
  // unchanged.
  const __m128i low = _mm_set1_epi16(0x00FF);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint16_t* in = areaRow(src, srcPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16)
      store(out + i, _mm_packus_epi16(_mm_and_si128(load(in + i), low), _mm_and_si128(load(in + i + 8), low)));
  }
  if (whole < width) mmxLowBytesOf16_scalar(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxInsertLowBytes16_sse2(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  // high keeps the destination's upper bytes and clears its lower ones, so the OR below replaces
  // the low byte instead of mixing old and new bits.
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00)), zero = _mm_setzero_si128();
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = areaRow(src, srcPitch, y);
    uint16_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i bytes = load(in + i);
      store(out + i, _mm_or_si128(_mm_and_si128(load(out + i), high), _mm_unpacklo_epi8(bytes, zero)));
      // The upper eight source bytes belong to samples i + 8 to i + 15, so the second half is read
      // and written 8 elements further on.
      store(out + i + 8, _mm_or_si128(_mm_and_si128(load(out + i + 8), high), _mm_unpackhi_epi8(bytes, zero)));
    }
  }
  if (whole < width) mmxInsertLowBytes16_scalar(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}
