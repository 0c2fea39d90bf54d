// CopyRect_sse2.cpp - rectangle copies in 16-byte unaligned moves, the remainder first.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "kvapi/KVKBase/kernels/CopyRect_twins.h"

namespace {

// Copies `pairs` moves of `unit` bytes, then 16-byte blocks until rowBytes are done.
void copyRows(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0Bytes, uint32_t rowBytes,
              uint32_t unit, uint32_t y0, uint32_t y1) {
  const uint8_t* in = src + static_cast<ptrdiff_t>(y0) * srcPitch + x0Bytes;
  // Taking the remainder first lets the 16-byte blocks end exactly at the row's end: 40 bytes are
  // copied as 8, then blocks at 8 and 24.
  const uint32_t head = rowBytes % 16;
  for (uint32_t y = y0; y < y1; ++y, in += srcPitch, dst += dstPitch) {
    uint32_t i = 0;
    // The head must be a multiple of unit, or this loop would step past it and the last block
    // would overrun the row.
    for (; i < head; i += unit) std::memcpy(dst + i, in + i, unit);
    for (; i < rowBytes; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
  }
}

}  // namespace

void mmxCopyRect8_sse2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                       uint32_t y0, uint32_t y1) {
  copyRows(src, dst, srcPitch, dstPitch, x0, x1 - x0, 1, y0, y1);
}

void mmxCopyRect16_sse2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                        uint32_t y0, uint32_t y1) {
  // Moves of 4 bytes are two pixels, hence the need for an even pixel count.
  copyRows(src, dst, srcPitch, dstPitch, x0 * 2, (x1 - x0) * 2, 4, y0, y1);
}
