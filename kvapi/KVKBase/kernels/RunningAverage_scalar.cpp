// RunningAverage_scalar.cpp - reference running average, one pixel at a time.
#include "kvapi/KVKBase/kernels/RunningAverage.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

constexpr int8_t kCap = 3;

}  // namespace

// Updates average and age in place, finishing each pixel before the next, and defines the results
// the vector twins reproduce.
void mmxRunningAverage_scalar(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch,
                              uint8_t* age, int32_t agePitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < width; ++i) {
      // With n = 100, v = 60 and a = 1 this gives (300 + 60 + 2) >> 2 = 90. The old age must be
      // read here before it is advanced below.
      v[i] = static_cast<uint8_t>(((4 - a[i]) * n[i] + a[i] * v[i] + 2) >> 2);
      const auto next = static_cast<uint8_t>(a[i] + 1);
      a[i] = static_cast<int8_t>(next) > kCap ? kCap : next;
    }
  }
}
