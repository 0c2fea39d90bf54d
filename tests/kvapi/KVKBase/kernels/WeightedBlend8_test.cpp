// Weighted blend: the identity and halving weights over every pair of samples; twins over any
// weights.
#include "kvapi/KVKBase/kernels/WeightedBlend8.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/kernels/WeightedBlend8_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Index i runs over 65536 values, with its high byte in `a` and its low byte in `b`, so one 256 by
// 256 picture holds every pair of samples.
TEST(WeightedBlend8, FullAndHalfWeights) {
  std::vector<uint8_t> a(256 * 256), b(256 * 256);
  for (uint32_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<uint8_t>(i >> 8);
    b[i] = static_cast<uint8_t>(i);
  }
  for (WeightedBlend8Fn fn : {mmxWeightedBlend8, mmxWeightedBlend8_scalar}) {
    std::vector<uint8_t> out = a;
    // `out` is both the first source and the destination. Weight 16384 stands for one, so this
    // call must leave it equal to `a`, which the halving call below relies on.
    fn(out.data(), 256, 16384, b.data(), 256, 0, 256, 256);
    EXPECT_EQ(a, out);
    fn(out.data(), 256, 8192, b.data(), 256, 8192, 256, 256);
    // Halves round up: samples 0 and 1 give (0 + 1 + 1) >> 1 = 1.
    for (uint32_t i = 0; i < a.size(); ++i) ASSERT_EQ((a[i] + b[i] + 1) >> 1, out[i]) << i;
    // Only the low 16 bits of a weight count.
    out = a;
    // Cut to 16 bits, 0x10000 + 16384 is 16384 and 0x70000 is 0, the identity weights again.
    fn(out.data(), 256, 0x10000 + 16384, b.data(), 256, 0x70000, 256, 256);
    EXPECT_EQ(a, out);
  }
}

TEST(WeightedBlend8, EveryTwinMatchesScalar) {
  // The second pair sums to 16384; the third has a negative weight, and the last sums to 65534,
  // far above one.
  for (const auto& w : {std::pair{16384, 0}, std::pair{5461, 10923}, std::pair{-3000, 20000}, std::pair{32767, 32767}})
    kvtest::expectTwinsMatch(kWeightedBlend8Twins, {{1, 1}, {1, 1}},
                             [&](WeightedBlend8Fn fn, kvtest::Scene& s, uint32_t width, uint32_t rows) {
                               fn(s.at(0), s.pitch(0), w.first, s.at(1), s.pitch(1), w.second, width, rows);
                             });
}

}  // namespace
