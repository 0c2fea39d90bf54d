// Signed-term additions: clamping at both ends, in-place use, twins.
#include "kvapi/KVKBase/kernels/AddSigned.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/kernels/AddSigned_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

constexpr uint32_t kWidth = 37;  // vector steps and a tail

// The second operand counts as signed around 128 and is doubled: 100 + 2 * (140 - 128) = 124. The
// last two cases sit at the limits, 0 + 254 just fitting and 255 - 256 = -1 clamping to 0.
TEST(AddSigned, AddTwiceSigned8Clamps) {
  const struct {
    uint8_t a, b, want;
  } cases[] = {{100, 140, 124}, {250, 200, 255}, {10, 100, 0}, {77, 128, 77}, {0, 255, 254}, {255, 0, 0}};
  for (AddTwiceSigned8Fn fn : {mmxAddTwiceSigned8, mmxAddTwiceSigned8_scalar})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "a=" << int(c.a) << " b=" << int(c.b));
      std::vector<uint8_t> a(kWidth, c.a), b(kWidth, c.b), out(kWidth);
      // Pitches are in bytes and the width is in samples; with one row of 37 the pitch equals the
      // width.
      fn(a.data(), kWidth, b.data(), kWidth, out.data(), kWidth, kWidth, 1);
      EXPECT_EQ(std::vector<uint8_t>(kWidth, c.want), out);
    }
}

// The word is added at full scale and only the sum is clamped: 100 + 300 gives 255 and 100 - 1
// gives 99. The extreme words check that the sum does not wrap before it is clamped.
TEST(AddSigned, AddSigned16To8Clamps) {
  const struct {
    uint8_t a;
    int16_t d;
    uint8_t want;
  } cases[] = {{250, 10, 255}, {5, -10, 0}, {100, 300, 255}, {100, -32768, 0}, {255, 32767, 255}, {100, -1, 99}};
  for (AddSigned16To8Fn fn : {mmxAddSigned16To8, mmxAddSigned16To8_scalar})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "a=" << int(c.a) << " d=" << c.d);
      std::vector<uint8_t> a(kWidth, c.a), out(kWidth);
      std::vector<int16_t> d(kWidth, c.d);
      // The word plane's pitch is twice the width, as pitches count bytes.
      fn(a.data(), kWidth, d.data(), 2 * kWidth, out.data(), kWidth, kWidth, 1);
      EXPECT_EQ(std::vector<uint8_t>(kWidth, c.want), out);
    }
}

// Sums stop at the 16-bit limits, 30000 + 10000 giving 32767, while opposite extremes meet at -1
// without clamping.
TEST(AddSigned, AddSaturated16Clamps) {
  const struct {
    int16_t a, b, want;
  } cases[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {-5, 3, -2}, {32767, -32768, -1}};
  for (AddSaturated16Fn fn : {mmxAddSaturated16, mmxAddSaturated16_scalar})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b);
      std::vector<int16_t> a(kWidth, c.a), b(kWidth, c.b), out(kWidth);
      fn(a.data(), 2 * kWidth, b.data(), 2 * kWidth, out.data(), 2 * kWidth, kWidth, 1);
      EXPECT_EQ(std::vector<int16_t>(kWidth, c.want), out);
    }
}

// The plane operation doubles its own plane into itself: the second source is the destination.
TEST(AddSigned, AddTwiceSigned8InPlace) {
  std::vector<uint8_t> other(kWidth * 2), self(kWidth * 2);
  for (uint32_t i = 0; i < other.size(); ++i) {
    other[i] = static_cast<uint8_t>(i * 5);
    self[i] = static_cast<uint8_t>(i * 11 + 3);
  }
  std::vector<uint8_t> want(self.size());
  // The reference has to run first and into its own buffer, because the next call overwrites self,
  // one of the two inputs.
  mmxAddTwiceSigned8_scalar(other.data(), kWidth, self.data(), kWidth, want.data(), kWidth, kWidth, 2);
  // Passing self as both source and output requires the kernel to read each sample before storing
  // over it, in the tail as well as in the vector steps.
  mmxAddTwiceSigned8(other.data(), kWidth, self.data(), kWidth, self.data(), kWidth, kWidth, 2);
  EXPECT_EQ(want, self);
}

TEST(AddSigned, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  // The three pairs describe the two sources and then the output. The first number in a pair
  // matches the sample size, so it is 2 wherever the lambda fetches the plane as int16_t.
  kvtest::expectTwinsMatch(kAddTwiceSigned8Twins, {{1, 1}, {1, 1}, {1, 1}},
                           [](AddTwiceSigned8Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at(0), s.pitch(0), s.at(1), s.pitch(1), s.at(2), s.pitch(2), width, rows);
                           });
  // Mixed sizes: bytes plus words into bytes, hence the 2 in the middle pair alone.
  kvtest::expectTwinsMatch(kAddSigned16To8Twins, {{1, 1}, {2, 1}, {1, 1}},
                           [](AddSigned16To8Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at(0), s.pitch(0), s.at<int16_t>(1), s.pitch(1), s.at(2), s.pitch(2), width, rows);
                           });
  kvtest::expectTwinsMatch(
      kAddSaturated16Twins, {{2, 1}, {2, 1}, {2, 1}}, [](AddSaturated16Fn fn, Scene& s, uint32_t width, uint32_t rows) {
        fn(s.at<int16_t>(0), s.pitch(0), s.at<int16_t>(1), s.pitch(1), s.at<int16_t>(2), s.pitch(2), width, rows);
      });
}

}  // namespace
