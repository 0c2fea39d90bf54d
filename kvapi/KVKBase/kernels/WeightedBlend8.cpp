// WeightedBlend8.cpp - selector of the weighted blend twins.
#include "kvapi/KVKBase/kernels/WeightedBlend8_twins.h"

// Forwards to the twin that pickKernelTwin returned on the first call; the function-local static
// keeps that pointer for later calls.
void mmxWeightedBlend8(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch, int32_t bWeight,
                       uint32_t width, uint32_t rows) {
  static const WeightedBlend8Fn fn = pickKernelTwin(kWeightedBlend8Twins);
  fn(a, aPitch, aWeight, b, bPitch, bWeight, width, rows);
}
