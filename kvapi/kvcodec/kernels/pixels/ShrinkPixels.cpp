// ShrinkPixels.cpp - fixed-point decimation of rows and pixels.
#include "kvapi/kvcodec/kernels/pixels/ShrinkPixels.h"

#include <cstddef>
#include <cstring>

namespace kvkernels {
namespace {

// floor(dst * 2^32 / src); REQUIRES 0 < dst < src.
uint32_t Step(uint32_t dst, uint32_t src) { return static_cast<uint32_t>((uint64_t{dst} << 32) / src); }

// Both sides must strictly shrink. With dst equal to src, Step's quotient of 2^32 is truncated to
// 0, and the row loop in Shrink would then wait for ever for a carry.
bool Shrinks(uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH) {
  return dstW > 0 && dstH > 0 && dstW < srcW && dstH < srcH;
}

template <size_t kDstBytes>
void Shrink(const uint8_t* src, uint32_t srcPitch, uint32_t srcW, uint32_t srcH, uint8_t* dst, uint32_t dstPitch,
            uint32_t dstW, uint32_t dstH) {
  if (!Shrinks(srcW, srcH, dstW, dstH)) return;
  const uint32_t stepX = Step(dstW, srcW), stepY = Step(dstH, srcH);
  const size_t srcRow = size_t{srcPitch} * 4, dstRow = size_t{dstPitch} * 4;
  uint32_t rowAcc = 0;
  for (uint32_t m = 0; m < dstH; ++m) {
    uint32_t colAcc = 0;
    uint8_t* out = dst;
    for (uint32_t i = 0; i < srcW; ++i) {
      // Each source pixel overwrites the current slot until a carry moves on, so the last one
      // wins. Going from 4 pixels to 2, stepX is 2^31 and the carries come after pixels 1 and 3,
      // which are the ones kept.
      std::memcpy(out, src + size_t{i} * 4, kDstBytes);
      const uint32_t next = colAcc + stepX;
      if (next < colAcc) out += kDstBytes;  // carry out of 32 bits
      colAcc = next;
    }
    // Leaving here keeps src and dst on their last rows.
    if (m + 1 == dstH) break;
    dst += dstRow;
    // Rows keep the first of each group: going from 4 rows to 2, two steps carry, giving rows 0
    // and 2.
    for (bool carry = false; !carry;) {
      src += srcRow;
      const uint32_t next = rowAcc + stepY;
      carry = next < rowAcc;
      rowAcc = next;
    }
  }
}

}  // namespace

void shrinkPixels32(const uint8_t* src, uint32_t srcPitch, uint32_t srcW, uint32_t srcH, uint8_t* dst,
                    uint32_t dstPitch, uint32_t dstW, uint32_t dstH) {
  Shrink<4>(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH);
}

void shrinkPixels32To24(const uint8_t* src, uint32_t srcPitch, uint32_t srcW, uint32_t srcH, uint8_t* dst,
                        uint32_t dstPitch, uint32_t dstW, uint32_t dstH) {
  Shrink<3>(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH);
}

}  // namespace kvkernels
