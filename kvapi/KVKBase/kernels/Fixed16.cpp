// Fixed16.cpp - selector of the fixed-point conversion twins.
#include "kvapi/KVKBase/kernels/Fixed16_twins.h"

// Routes each fixed-point conversion to one twin, chosen from its table on the first call and
// reused afterwards. Arguments pass through unchecked, so the limits on width and rows fall on the
// caller.
void mmxBytesToFixed16(const uint8_t* src, int32_t srcPitch, int16_t* dst, int32_t dstPitch, uint32_t width,
                       uint32_t rows) {
  // Initialisation of a local static is thread-safe in C++, so concurrent first calls still select
  // only once.
  static const BytesToFixed16Fn fn = pickKernelTwin(kBytesToFixed16Twins);
  fn(src, srcPitch, dst, dstPitch, width, rows);
}

void mmxFixed16ToBytes(const int16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                       uint32_t rows) {
  static const Fixed16ToBytesFn fn = pickKernelTwin(kFixed16ToBytesTwins);
  fn(src, srcPitch, dst, dstPitch, width, rows);
}

void mmxDiffBytesToFixed16(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int16_t* dst,
                           int32_t dstPitch, uint32_t width, uint32_t rows) {
  static const DiffBytesToFixed16Fn fn = pickKernelTwin(kDiffBytesToFixed16Twins);
  fn(a, aPitch, b, bPitch, dst, dstPitch, width, rows);
}

void mmxAddFixed16ToBytes(const uint8_t* b, int32_t bPitch, const int16_t* f, int32_t fPitch, uint8_t* dst,
                          int32_t dstPitch, uint32_t width, uint32_t rows) {
  // Each function keeps its own pointer, so a first call here selects independently of the other
  // conversions.
  static const AddFixed16ToBytesFn fn = pickKernelTwin(kAddFixed16ToBytesTwins);
  fn(b, bPitch, f, fPitch, dst, dstPitch, width, rows);
}
