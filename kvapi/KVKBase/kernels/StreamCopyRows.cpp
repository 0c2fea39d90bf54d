// StreamCopyRows.cpp - selector of the streaming row copy twins.
#include "kvapi/KVKBase/kernels/StreamCopyRows_twins.h"

void mmxStreamCopyRows(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t n,
                       uint32_t rows) {
  static const StreamCopyRowsFn fn = pickKernelTwin(kStreamCopyRowsTwins);
  fn(src, srcPitch, dst, dstPitch, n, rows);
}
