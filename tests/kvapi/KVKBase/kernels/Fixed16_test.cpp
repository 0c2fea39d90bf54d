// Fixed-point conversions: the rounding points, clamping, exact round trips, twins.
#include "kvapi/KVKBase/kernels/Fixed16.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/kernels/Fixed16_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Checks the conversions between bytes and 16-bit samples that hold 16 steps per byte level. The
// small tests fill a one-row buffer with a single value, run both the plain entry point and the
// scalar one, and compare the whole row, so that a wrong result in one lane or in the tail shows.
// The round-trip test chains the kernels over 256 x 256 buffers, and the last test hands each twin
// table to the shared comparison. Pitches are in bytes, so a row of int16_t samples takes 2 *
// kWidth.
constexpr uint32_t kWidth = 37;

// The cases follow (b - 128) * 16: 0 gives -2048, 255 gives 127 * 16 = 2032, and the single step
// from 128 to 129 is worth 16.
TEST(Fixed16, BytesToFixed16Centres) {
  const struct {
    uint8_t b;
    int16_t want;
  } cases[] = {{0, -2048}, {128, 0}, {255, 2032}, {129, 16}};
  for (BytesToFixed16Fn fn : {mmxBytesToFixed16, mmxBytesToFixed16_scalar})
    for (const auto& c : cases) {
      std::vector<uint8_t> in(kWidth, c.b);
      std::vector<int16_t> out(kWidth);
      fn(in.data(), kWidth, out.data(), 2 * kWidth, kWidth, 1);
      EXPECT_EQ(std::vector<int16_t>(kWidth, c.want), out) << int(c.b);
    }
}

// The cases follow ((f + 8) >> 4) + 128, clamped to 0..255, with a shift that rounds down: 8 gives
// 129 but 7 gives 128, and -8 gives 128 but -9 gives -1 + 128 = 127. 2040 reaches 256 and clamps
// to 255. 30711 is the largest input to which 128 * 16 + 8 = 2056 can be added within int16_t.
TEST(Fixed16, Fixed16ToBytesRoundsHalvesUpAndClamps) {
  const struct {
    int16_t f;
    uint8_t want;
  } cases[] = {{-2048, 0}, {0, 128},    {2032, 255},  {7, 128},    {8, 129},  {-2041, 0},
               {-2040, 1}, {2040, 255}, {30711, 255}, {-32768, 0}, {-9, 127}, {-8, 128}};
  for (Fixed16ToBytesFn fn : {mmxFixed16ToBytes, mmxFixed16ToBytes_scalar})
    for (const auto& c : cases) {
      std::vector<int16_t> in(kWidth, c.f);
      std::vector<uint8_t> out(kWidth);
      fn(in.data(), 2 * kWidth, out.data(), kWidth, kWidth, 1);
      EXPECT_EQ(std::vector<uint8_t>(kWidth, c.want), out) << c.f;
    }
}

TEST(Fixed16, DiffAndAddBack) {
  const struct {
    uint8_t a, b;
    int16_t diff;
  } diffs[] = {{255, 0, 4080}, {0, 255, -4080}, {7, 9, -32}};
  for (DiffBytesToFixed16Fn fn : {mmxDiffBytesToFixed16, mmxDiffBytesToFixed16_scalar})
    for (const auto& c : diffs) {
      std::vector<uint8_t> a(kWidth, c.a), b(kWidth, c.b);
      std::vector<int16_t> out(kWidth);
      fn(a.data(), kWidth, b.data(), kWidth, out.data(), 2 * kWidth, kWidth, 1);
      EXPECT_EQ(std::vector<int16_t>(kWidth, c.diff), out) << int(c.a) << "-" << int(c.b);
    }
  // Adding back follows b + ((f + 8) >> 4), clamped: 24 adds 32 >> 4 = 2, -24 adds -16 >> 4 = -1,
  // and 4000 or -4000 runs past an end of the byte range.
  const struct {
    uint8_t b;
    int16_t f;
    uint8_t want;
  } adds[] = {{100, 24, 102}, {100, -24, 99}, {100, 4000, 255}, {100, -4000, 0}, {0, 0, 0}};
  for (AddFixed16ToBytesFn fn : {mmxAddFixed16ToBytes, mmxAddFixed16ToBytes_scalar})
    for (const auto& c : adds) {
      std::vector<uint8_t> b(kWidth, c.b), out(kWidth);
      std::vector<int16_t> f(kWidth, c.f);
      fn(b.data(), kWidth, f.data(), 2 * kWidth, out.data(), kWidth, kWidth, 1);
      EXPECT_EQ(std::vector<uint8_t>(kWidth, c.want), out) << int(c.b) << "+" << c.f;
    }
}

// Centring and back, and difference and adding it back, give the bytes exactly.
TEST(Fixed16, RoundTripsAreExact) {
  std::vector<uint8_t> a(256 * 256), b(256 * 256), back(256 * 256);
  // The high byte of i goes to a and the low byte to b, so each of the 65536 byte pairs occurs
  // exactly once.
  for (uint32_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<uint8_t>(i >> 8);
    b[i] = static_cast<uint8_t>(i);
  }
  std::vector<int16_t> fixed(a.size());
  mmxBytesToFixed16(a.data(), 256, fixed.data(), 512, 256, 256);
  mmxFixed16ToBytes(fixed.data(), 512, back.data(), 256, 256, 256);
  EXPECT_EQ(a, back);
  // A difference is a multiple of 16, so the rounding term of 8 cannot carry into the next step
  // and a - b comes back whole.
  mmxDiffBytesToFixed16(a.data(), 256, b.data(), 256, fixed.data(), 512, 256, 256);
  mmxAddFixed16ToBytes(b.data(), 256, fixed.data(), 512, back.data(), 256, 256, 256);
  EXPECT_EQ(a, back);
}

// Each plane list follows the plane numbers used in its lambda; the first number of a pair is 2
// where the lambda views that plane as int16_t.
TEST(Fixed16, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  kvtest::expectTwinsMatch(kBytesToFixed16Twins, {{1, 1}, {2, 1}},
                           [](BytesToFixed16Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at(0), s.pitch(0), s.at<int16_t>(1), s.pitch(1), width, rows);
                           });
  kvtest::expectTwinsMatch(kFixed16ToBytesTwins, {{2, 1}, {1, 1}},
                           [](Fixed16ToBytesFn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at<int16_t>(0), s.pitch(0), s.at(1), s.pitch(1), width, rows);
                           });
  kvtest::expectTwinsMatch(kDiffBytesToFixed16Twins, {{1, 1}, {1, 1}, {2, 1}},
                           [](DiffBytesToFixed16Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at(0), s.pitch(0), s.at(1), s.pitch(1), s.at<int16_t>(2), s.pitch(2), width, rows);
                           });
  kvtest::expectTwinsMatch(kAddFixed16ToBytesTwins, {{1, 1}, {2, 1}, {1, 1}},
                           [](AddFixed16ToBytesFn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at(0), s.pitch(0), s.at<int16_t>(1), s.pitch(1), s.at(2), s.pitch(2), width, rows);
                           });
}

}  // namespace
