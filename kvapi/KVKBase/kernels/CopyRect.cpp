// CopyRect.cpp - selector of the rectangle copy twins.
#include "kvapi/KVKBase/kernels/CopyRect_twins.h"

// Forwards each rectangle copy to the implementation picked for this processor. The choice is made
// on the first call of each function and kept, so later changes to the environment do not alter
// it.
void mmxCopyRect8(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                  uint32_t y0, uint32_t y1) {
  static const CopyRectFn fn = pickKernelTwin(kCopyRect8Twins);
  fn(src, dst, srcPitch, dstPitch, x0, x1, y0, y1);
}

void mmxCopyRect16(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                   uint32_t y0, uint32_t y1) {
  static const CopyRectFn fn = pickKernelTwin(kCopyRect16Twins);
  fn(src, dst, srcPitch, dstPitch, x0, x1, y0, y1);
}
