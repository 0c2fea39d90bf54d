// AddSigned.cpp - selector of the signed-term addition twins.
#include "kvapi/KVKBase/kernels/AddSigned_twins.h"

// Forwards each addition of signed terms to one of its twins, passing the arguments through
// unchanged. The three entry points work alike, each with its own twin table and function type,
// and none depends on another having been called.
void mmxAddTwiceSigned8(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                        int32_t dstPitch, uint32_t width, uint32_t rows) {
  static const AddTwiceSigned8Fn fn = pickKernelTwin(kAddTwiceSigned8Twins);
  fn(a, aPitch, b, bPitch, dst, dstPitch, width, rows);
}

void mmxAddSigned16To8(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                       int32_t dstPitch, uint32_t width, uint32_t rows) {
  // The static is initialised on the first call, also when threads race for it, and later calls
  // reuse the pointer.
  static const AddSigned16To8Fn fn = pickKernelTwin(kAddSigned16To8Twins);
  fn(a, aPitch, d, dPitch, dst, dstPitch, width, rows);
}

void mmxAddSaturated16(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                       int32_t dstPitch, uint32_t width, uint32_t rows) {
  static const AddSaturated16Fn fn = pickKernelTwin(kAddSaturated16Twins);
  fn(a, aPitch, b, bPitch, dst, dstPitch, width, rows);
}
