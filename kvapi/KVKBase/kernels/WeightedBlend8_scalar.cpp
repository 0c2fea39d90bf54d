// WeightedBlend8_scalar.cpp - reference weighted blend, one sample at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/WeightedBlend8.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// The high 16 bits of the signed product (sample * 128) * weight.
int16_t weighted(uint8_t sample, int16_t weight) { return static_cast<int16_t>((sample * 128 * weight) >> 16); }

}  // namespace

void mmxWeightedBlend8_scalar(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch,
                              int32_t bWeight, uint32_t width, uint32_t rows) {
  const auto wa = static_cast<int16_t>(aWeight), wb = static_cast<int16_t>(bWeight);
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    for (uint32_t i = 0; i < width; ++i) {
      const auto sum = static_cast<int16_t>(weighted(ra[i], wa) + weighted(rb[i], wb) + 16);
      ra[i] = static_cast<uint8_t>(std::clamp(sum >> 5, 0, 255));
    }
  }
}
