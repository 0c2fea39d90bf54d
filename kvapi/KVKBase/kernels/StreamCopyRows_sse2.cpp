// StreamCopyRows_sse2.cpp - row copy with 8-byte non-temporal stores and a closing store fence.
#include <emmintrin.h>

#include <cstring>

#include "kvapi/KVKBase/kernels/StreamCopyRows_twins.h"

namespace {

inline void stream8(uint8_t* dst, const uint8_t* src) {
  long long word;  // the intrinsic's own operand type
  std::memcpy(&word, src, 8);
  _mm_stream_si64(reinterpret_cast<long long*>(dst), word);
}

}  // namespace

void mmxStreamCopyRows_sse2(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t n,
                            uint32_t rows) {
  const uint32_t rowBytes = streamCopyRowBytes(n, srcPitch, dstPitch);
  const uint32_t head = rowBytes % 16;  // 8 when the row is 8 + 16k bytes
  for (uint32_t r = 0; r < rows; ++r, src += srcPitch, dst += dstPitch) {
    uint32_t i = 0;
    if (head != 0) {
      stream8(dst, src);
      i = 8;
    }
    for (; i < rowBytes; i += 16) {
      stream8(dst + i, src + i);
      stream8(dst + i + 8, src + i + 8);
    }
  }
  _mm_sfence();
}
