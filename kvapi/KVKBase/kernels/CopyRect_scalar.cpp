// CopyRect_scalar.cpp - reference rectangle copies: each row's bytes copied as they are.
#include <cstddef>
#include <cstring>

#include "kvapi/KVKBase/kernels/CopyRect.h"

namespace {

// Copies rows of bytes after the public functions have turned pixel columns into byte offsets.
// Only the source is entered at (x0, y0); the destination starts at its own first byte.
void copyRect(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0Bytes, uint32_t rowBytes,
              uint32_t y0, uint32_t y1) {
  const uint8_t* in = src + static_cast<ptrdiff_t>(y0) * srcPitch + x0Bytes;
  for (uint32_t y = y0; y < y1; ++y, in += srcPitch, dst += dstPitch) std::memcpy(dst, in, rowBytes);
}

}  // namespace

void mmxCopyRect8_scalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                         uint32_t y0, uint32_t y1) {
  copyRect(src, dst, srcPitch, dstPitch, x0, x1 - x0, y0, y1);
}

void mmxCopyRect16_scalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0,
                          uint32_t x1, uint32_t y0, uint32_t y1) {
  // Two bytes a pixel: columns 10 to 29 become byte offset 20 and 40 bytes a row.
  copyRect(src, dst, srcPitch, dstPitch, x0 * 2, (x1 - x0) * 2, y0, y1);
}
