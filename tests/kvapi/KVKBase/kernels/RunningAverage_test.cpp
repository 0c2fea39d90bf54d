// Running average: the age sequence 0, 1, 2, 3, 3 and its weights; twins.
#include "kvapi/KVKBase/kernels/RunningAverage.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/kernels/RunningAverage_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Checks the per-sample average whose weight depends on an age plane that the kernel itself
// advances. The calls build on each other: average and age carry over, so their order matters. The
// starting 7 is ignored at age 0; then the new sample weighs 3/4, 1/2 and 1/4, as in (3 * 100 +
// 200 + 2) >> 2 = 125, (100 + 125 + 1) >> 1 = 113 and (100 + 3 * 113 + 2) >> 2 = 110. Age stops at
// 3.
TEST(RunningAverage, AgeZeroCopiesThenTheAverageGainsWeight) {
  const uint32_t width = 19;
  for (RunningAverageFn fn : {mmxRunningAverage, mmxRunningAverage_scalar}) {
    std::vector<uint8_t> average(width, 7), age(width, 0);
    const struct { uint8_t n, want, age; } calls[] = {{200, 200, 1}, {100, 125, 2}, {100, 113, 3}, {100, 110, 3}};
    for (const auto& c : calls) {
      const std::vector<uint8_t> image(width, c.n);
      fn(image.data(), width, average.data(), width, age.data(), width, width, 1);
      EXPECT_EQ(std::vector<uint8_t>(width, c.want), average);
      EXPECT_EQ(std::vector<uint8_t>(width, c.age), age);
    }
  }
}

TEST(RunningAverage, EveryTwinMatchesScalar) {
  kvtest::expectTwinsMatch(kRunningAverageTwins, {{1, 1}, {1, 1}, {1, 1}},
                           [](RunningAverageFn fn, kvtest::Scene& s, uint32_t width, uint32_t rows) {
                             // Random ages are cut to 0..3, the range the age sequence can reach,
                             // before each kernel call.
                             s.mapBytes(2, [](uint8_t b) { return static_cast<uint8_t>(b & 3); });
                             fn(s.at(0), s.pitch(0), s.at(1), s.pitch(1), s.at(2), s.pitch(2), width, rows);
                           });
}

}  // namespace
