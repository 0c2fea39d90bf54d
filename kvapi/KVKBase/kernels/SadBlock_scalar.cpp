// SadBlock_scalar.cpp - reference sums of absolute differences, one sample at a time.
#include <algorithm>
#include <cstdlib>

#include "kvapi/KVKBase/kernels/SadBlock.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

// Adds up the differences row by row for the three general forms. These functions are twins in
// their own right and also finish the columns that the SSE2 twins leave over, so both must agree
// on every sample.
uint32_t sadRows_scalar(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                        uint32_t height) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* ra = areaRow(a, strideA, r);
    const uint8_t* rb = areaRow(b, strideB, r);
    // Bytes promote to int before the subtraction, so the difference can go negative and abs sees
    // its true value.
    for (uint32_t i = 0; i < width; ++i) sum += static_cast<uint32_t>(std::abs(ra[i] - rb[i]));
  }
  return sum;
}

uint32_t sadRowsToValue_scalar(const uint8_t* a, int32_t stride, uint8_t value, uint32_t width, uint32_t height) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* ra = areaRow(a, stride, r);
    for (uint32_t i = 0; i < width; ++i) sum += static_cast<uint32_t>(std::abs(ra[i] - value));
  }
  return sum;
}

uint32_t sadRows16_scalar(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                          uint32_t height) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < height; ++r) {
    // The stride is in bytes although the pointer is to 16-bit samples; i below counts samples.
    const int16_t* ra = areaRow(a, strideA, r);
    const int16_t* rb = areaRow(b, strideB, r);
    // Clamping comes first: -20 against 300 counts as |0 - 255| = 255, not 320.
    for (uint32_t i = 0; i < width; ++i)
      sum += static_cast<uint32_t>(std::abs(std::clamp<int>(ra[i], 0, 255) - std::clamp<int>(rb[i], 0, 255)));
  }
  return sum;
}
