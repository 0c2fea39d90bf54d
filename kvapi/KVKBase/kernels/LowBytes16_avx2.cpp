// LowBytes16_avx2.cpp - low-byte extraction and insertion by masking and packing, 32 samples a step.
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/LowBytes16_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Splits the low bytes of 16-bit samples into a byte plane and merges them back, using 256-bit
// registers. Extraction takes 32 samples a step and insertion 16; what remains of the width goes
// to the SSE2 twin, which may in turn pass its own rest to the scalar one. Unaligned access is
// used throughout.
__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

}  // namespace

void mmxLowBytesOf16_avx2(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                          uint32_t rows) {
  const uint32_t whole = width / 32 * 32;
  // The mask is required because the pack saturates: unmasked, 0x1234 would come out as 255
  // instead of 0x34.
  const __m256i low = _mm256_set1_epi16(0x00FF);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint16_t* in = areaRow(src, srcPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 32) {
      const __m256i packed =
          _mm256_packus_epi16(_mm256_and_si256(load(in + i), low), _mm256_and_si256(load(in + i + 16), low));
      // The pack works per 128-bit lane, leaving the quarters as first-low, second-low,
      // first-high, second-high; 0xD8 selects 0, 2, 1, 3 and restores sample order.
      store(out + i, _mm256_permute4x64_epi64(packed, 0xD8));
    }
  }
  // With width 55, 32 samples are done here, 16 by the SSE2 loop and 7 by the scalar one.
  if (whole < width) mmxLowBytesOf16_sse2(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxInsertLowBytes16_avx2(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows) {
  // The step is 16 here, not 32, since one register holds 16 destination samples.
  const uint32_t whole = width / 16 * 16;
  const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF00));
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = areaRow(src, srcPitch, y);
    uint16_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m256i bytes = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
      // The destination is read first, because its high bytes have to survive the store.
      store(out + i, _mm256_or_si256(_mm256_and_si256(load(out + i), high), bytes));
    }
  }
  if (whole < width) mmxInsertLowBytes16_sse2(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}
