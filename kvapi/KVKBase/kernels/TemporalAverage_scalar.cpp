// TemporalAverage_scalar.cpp - reference temporal averages, one pixel at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/TemporalAverage.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Computes the averages pixel by pixel in plain integer code. A pixel first gets its effective age
// from the stored age and the trigger, that age selects the weight, and the blend and the stepped
// age are written back in place. The SSE2 twins call these functions for the columns left over
// from their blocks, so results here must match the vector code exactly or a seam would appear
// near the right edge.
uint8_t restartedAge(uint8_t age, uint8_t trigger) {
  return trigger == 1 ? uint8_t{1} : static_cast<uint8_t>(age | trigger);
}

// The lower bound keeps age 0 from indexing weights[-1]; ages past the table also leave the
// average unchanged.
int weightOf(const AgeWeights& w, uint8_t age) { return age >= 1 && age <= w.count ? w.weights[age - 1] : 0; }

// The next age, compared with the cap as a signed byte.
uint8_t steppedAge(const AgeWeights& w, uint8_t age) {
  // The cast wraps 255 to 0. A trigger of 255 thus weighs 0 and stores age 0; with triggers of 0
  // after it, the next image weighs 0 and stores 1, and the one after gets the first weight.
  const auto next = static_cast<uint8_t>(age + 1);
  return static_cast<int8_t>(next) > static_cast<int8_t>(w.cap) ? w.cap : next;
}

// Blends one byte sample into the average and moves its age on.
uint8_t blendByte(const AgeWeights& w, uint8_t n, uint8_t v, uint8_t trigger, uint8_t& age) {
  const uint8_t a1 = restartedAge(age, trigger);
  const int weight = weightOf(w, a1);
  const int denominator = 1 << w.shift;
  age = steppedAge(w, a1);
  // Half the denominator rounds to nearest: kRamp8Weights at age 3 with n = 200 and v = 40 gives
  // (1200 + 80 + 4) >> 3 = 160.
  return static_cast<uint8_t>((weight * n + (denominator - weight) * v + denominator / 2) >> w.shift);
}

}  // namespace

void temporalAverage8_scalar(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                             uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                             int32_t agePitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < width; ++i) v[i] = blendByte(weights, n[i], v[i], t[i], a[i]);
  }
}

void temporalAverageLuma_scalar(const AgeWeights& weights, const uint8_t* image, uint8_t* average,
                                const uint8_t* trigger, uint8_t* age, int32_t imagePitch, int32_t averagePitch,
                                int32_t triggerPitch, int32_t agePitch, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < width; ++i) {
      // One age and trigger byte serves two image bytes: the even one is blended, the odd one is
      // chroma and copied.
      v[2 * i] = blendByte(weights, n[2 * i], v[2 * i], t[i], a[i]);
      v[2 * i + 1] = n[2 * i + 1];
    }
  }
}

void temporalAverage16_scalar(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                              int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                              int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold) {
  const auto t16 = static_cast<int16_t>(threshold);
  // For t16 = -32768 the negation is 32768 in int; the minimum brings it to the 32767 that the
  // saturating vector subtraction yields.
  const int negT = std::min(-static_cast<int>(t16), 32767);
  for (uint32_t y = 0; y < rows; ++y) {
    int16_t* n = areaRow(image, imagePitch, y);
    int16_t* v = areaRow(average, averagePitch, y);
    const uint8_t* t = areaRow(trigger, triggerPitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < width; ++i) {
      // Only the history is cleared; the new sample still takes its weight. With T = 10, n = 5 and
      // weight 32 the result is (160 + 0 + 32) >> 6 = 3.
      const int history = n[i] > negT && n[i] < t16 ? 0 : v[i];
      const uint8_t a1 = restartedAge(a[i], t[i]);
      const int weight = weightOf(weights, a1);
      a[i] = steppedAge(weights, a1);
      const int blended = (n[i] * weight + history * (64 - weight) + 32) >> 6;
      v[i] = n[i] = static_cast<int16_t>(std::clamp(blended, -32768, 32767));
    }
  }
}
