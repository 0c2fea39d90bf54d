// LowBytes16.cpp - selector of the low-byte kernel twins.
#include "kvapi/KVKBase/kernels/LowBytes16_twins.h"

// Routes low-byte extraction and insertion to the twin chosen from their tables, with one choice
// per operation, made on its first call and then reused.
void mmxLowBytesOf16(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                     uint32_t rows) {
  static const LowBytesOf16Fn fn = pickKernelTwin(kLowBytesOf16Twins);
  fn(src, srcPitch, dst, dstPitch, width, rows);
}

void mmxInsertLowBytes16(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                         uint32_t rows) {
  // A local static is initialised once, even under concurrent first calls.
  static const InsertLowBytes16Fn fn = pickKernelTwin(kInsertLowBytes16Twins);
  fn(src, srcPitch, dst, dstPitch, width, rows);
}
