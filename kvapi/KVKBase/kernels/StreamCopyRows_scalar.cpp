// StreamCopyRows_scalar.cpp - reference row copy and the row length rule shared by the twins.
#include <cstring>

#include "kvapi/KVKBase/kernels/StreamCopyRows.h"

// Settles one row length per call, then copies exactly that many bytes on every row.
uint32_t streamCopyRowBytes(uint32_t n, int32_t srcPitch, int32_t dstPitch) {
  // Computed in 64 bits so that rounding up a large n cannot wrap.
  const int64_t m = (static_cast<int64_t>(n) + 15) / 16 * 16;
  if (m <= srcPitch && m <= dstPitch) return static_cast<uint32_t>(m);
  // For n = 20 and pitches of 24, 32 does not fit, so the length is 8 + 16 = 24.
  return n <= 8 ? 8 : 8 + (n - 8 + 15) / 16 * 16;
}

void mmxStreamCopyRows_scalar(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t n,
                              uint32_t rows) {
  const uint32_t rowBytes = streamCopyRowBytes(n, srcPitch, dstPitch);
  for (uint32_t r = 0; r < rows; ++r, src += srcPitch, dst += dstPitch) std::memcpy(dst, src, rowBytes);
}
