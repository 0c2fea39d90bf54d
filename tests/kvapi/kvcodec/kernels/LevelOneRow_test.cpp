// Level 1 of the two-level synthesis: the worked rows of both arithmetic forms, the mirrored spare
// samples, and the SSE2 form (16-bit and signed bytes) against a lane-by-lane model of its arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/LevelOneRow.h"
#include "tests/kvapi/kvcodec/SaturatingLanesModel.h"

namespace kvkernels {
namespace {

// One level-1 row: L and X with room for the spare samples and the SSE2 reads.
struct LevelOneRow {
  LevelOneRow(int width, std::vector<int16_t> lowRow, std::vector<int16_t> highRow)
      : w(width), low(std::move(lowRow)), high(std::move(highRow)) {
    low.resize(w + 16, 0);
    high.resize(w + 16, 0);
  }
  std::vector<int32_t> Portable() {
    std::vector<int32_t> out(w + 1, 0x5A5A);
    LevelOneRowPortable(low.data(), high.data(), w, out.data());
    return out;
  }
  std::vector<int16_t> Sse2() {
    std::vector<int16_t> out((w + 15) / 16 * 16);
    std::vector<int16_t> scratch(LevelOneSse2ScratchSamples(w) + 8);
    int16_t* aligned = scratch.data() + (8 - reinterpret_cast<uintptr_t>(scratch.data()) / 2 % 8) % 8;
    LevelOneRowSse2(low.data(), high.data(), w, out.data(), aligned);
    return out;
  }
  int w;
  std::vector<int16_t> low, high;
};

template <class T>
std::vector<int> Head(const std::vector<T>& v, int n) {
  return std::vector<int>(v.begin(), v.begin() + n);
}

// The SSE2 arithmetic is the decoder's own form, chosen by its flag, so KV_FORCE_ISA does not hide it.
bool HaveSse2() { return __builtin_cpu_supports("sse2"); }

TEST(LevelOneRow, ImpulseInTheHighBand) {
  std::vector<int16_t> x(8, 0);
  x[3] = 64;
  LevelOneRow row(16, std::vector<int16_t>(8, 0), x);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 4, 3, -10, -34, 77, -34, -10, 3, 4, 0, 0, 0, 0}), Head(row.Portable(), 16));
  if (!HaveSse2()) GTEST_SKIP() << "no SSE2";
  EXPECT_EQ((std::vector<int>{0, 0, 0, 4, 3, -6, -33, 80, -33, -6, 3, 4, 0, 0, 0, 0}), Head(row.Sse2(), 16));
}

// Level-2 rows of a flat LL of 160: the portable level gives 160, 159, ..., the SSE2 level
// 160, 164, ... in even rows and 160 in odd rows.
TEST(LevelOneRow, FlatLowBands) {
  std::vector<int16_t> portableLow(8), sse2Low(8);
  for (int k = 0; k < 8; ++k) portableLow[k] = k % 2 ? 159 : 160, sse2Low[k] = k % 2 ? 164 : 160;
  std::vector<int> expected;
  for (int k = 0; k < 4; ++k) expected.insert(expected.end(), {160, 159, 159, 159});
  EXPECT_EQ(expected, Head(LevelOneRow(16, portableLow, std::vector<int16_t>(8, 0)).Portable(), 16));
  if (!HaveSse2()) GTEST_SKIP() << "no SSE2";
  expected.clear();
  for (int k = 0; k < 4; ++k) expected.insert(expected.end(), {159, 162, 164, 162});
  expected.back() = 166;
  EXPECT_EQ(expected, Head(LevelOneRow(16, sse2Low, std::vector<int16_t>(8, 0)).Sse2(), 16));
  EXPECT_EQ(std::vector<int>(16, 160),
            Head(LevelOneRow(16, std::vector<int16_t>(8, 160), std::vector<int16_t>(8, 0)).Sse2(), 16));
}

// Bands at the 16-bit limits take the portable sums past what a 32-bit product holds: each product
// wraps as in 32-bit two's complement.
TEST(LevelOneRow, PortableProductsWrapAtTheLimits) {
  auto mulShift = [](int64_t a, int64_t c, int k) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a * c) & 0xFFFFFFFFu)) >> k;
  };
  for (int w : {9, 16, 17, 720}) {
    SCOPED_TRACE(w);
    const int n = (w + 1) / 2, nh = w - n;
    std::vector<int16_t> low(n), high(nh);
    for (int k = 0; k < n; ++k) low[k] = k % 2 ? -32768 : 32767;
    for (int k = 0; k < nh; ++k) high[k] = k % 3 ? 32767 : -32768;
    auto hx = [&](int j) { return int64_t{high[j < 0 ? -j - 1 : j < nh ? j : w - 2 - j]}; };
    std::vector<int64_t> e(n), o(nh);
    auto ee = [&](int j) { return e[j < n ? j : w - 1 - j]; };
    auto oo = [&](int j) { return o[j < 0 ? -j - 1 : j < nh ? j : w - 2 - j]; };
    for (int k = 0; k < n; ++k) e[k] = mulShift(low[k], 20155, 14) - mulShift(hx(k - 1) + hx(k), 23627, 15);
    for (int k = 0; k < nh; ++k) o[k] = mulShift(hx(k), 26637, 14) + mulShift(ee(k) + ee(k + 1), -28931, 15);
    for (int k = 0; k < n; ++k) e[k] -= mulShift(oo(k - 1) + oo(k), -3472, 16);
    for (int k = 0; k < nh; ++k) o[k] += mulShift(ee(k) + ee(k + 1), 25987, 14);
    std::vector<int> expected(w);
    for (int i = 0; i < w; ++i) expected[i] = static_cast<int>(i % 2 ? o[i / 2] : e[i / 2]);
    EXPECT_EQ(expected, Head(LevelOneRow(w, low, high).Portable(), w));
  }
}

TEST(LevelOneRow, WritesTheMirroredSpareSamples) {
  const struct {
    int w;
    int first, second;
  } cases[] = {{16, 6, 5}, {9, 3, 2}, {17, 7, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const int nh = c.w / 2;
    std::vector<int16_t> x(nh);
    for (int j = 0; j < nh; ++j) x[j] = static_cast<int16_t>(100 + j);
    LevelOneRow portable(c.w, std::vector<int16_t>((c.w + 1) / 2, 0), x), sse2 = portable;
    portable.Portable();
    EXPECT_EQ(100 + c.first, portable.high[nh]);
    EXPECT_EQ(100 + c.second, portable.high[nh + 1]);
    if (!HaveSse2()) continue;
    sse2.Sse2();
    EXPECT_EQ(portable.high, sse2.high);
  }
}

// The SSE2 form's arithmetic, one value at a time.
using lanemodel::Add;
using lanemodel::Hi;
using lanemodel::Sub;

std::vector<int16_t> Sse2Model(const std::vector<int16_t>& low, const std::vector<int16_t>& high, int w) {
  const int n = (w + 1) / 2, nh = w - n;
  auto hx = [&](int j) { return high[j < 0 ? -j - 1 : j < nh ? j : w - 2 - j]; };
  std::vector<int16_t> e(n + 1), o(nh + 1);
  auto ee = [&](int j) { return e[j < n ? j : w - 1 - j]; };
  auto oo = [&](int j) { return o[j < 0 ? -j - 1 : j < nh ? j : w - 2 - j]; };
  for (int k = 0; k < n; ++k)
    e[k] =
        Sub(Hi(static_cast<int16_t>(low[k] * 4), 20155), Hi(Add(Add(hx(k - 1), hx(k)), Add(hx(k - 1), hx(k))), 23627));
  for (int k = 0; k < nh; ++k) o[k] = Sub(Hi(Add(hx(k), hx(k)), 26637), Hi(Add(ee(k), ee(k + 1)), 28931));
  for (int k = 0; k < n; ++k) e[k] = Sub(e[k], Hi(Add(oo(k - 1), oo(k)), -6944));
  for (int k = 0; k < nh; ++k) {
    const int16_t s = Add(ee(k), ee(k + 1));
    const int16_t v = Add(o[k], Hi(Add(s, s), 25987));
    o[k] = Add(v, v);
  }
  std::vector<int16_t> out(w);
  for (int i = 0; i < w; ++i) out[i] = i % 2 ? o[i / 2] : e[i / 2];
  return out;
}

TEST(LevelOneRow, Sse2FollowsItsArithmetic) {
  if (!HaveSse2()) GTEST_SKIP() << "no SSE2";
  std::mt19937 rng(112);
  for (int w : {9, 10, 15, 16, 17, 33, 100, 361, 720})
    for (int range : {600, 12000, 65536, 0}) {  // ordinary bands, values that saturate, the limits
      SCOPED_TRACE(testing::Message() << "w=" << w << " range=" << range);
      std::vector<int16_t> low((w + 1) / 2), high(w / 2);
      for (auto& v : low) v = lanemodel::RandomSample(rng, range);
      for (auto& v : high) v = lanemodel::RandomSample(rng, range);
      const std::vector<int16_t> expected = Sse2Model(low, high, w);
      const std::vector<int16_t> got = LevelOneRow(w, low, high).Sse2();
      EXPECT_EQ(expected, std::vector<int16_t>(got.begin(), got.begin() + w));
    }
}

// Every twin, of the 16-bit and of the signed-byte form, equals the model at odd and real widths,
// ordinary and saturating values, one row alone and two rows at once, with rows at unaligned starts
// sized exactly to what the form may read and guard samples around each output.
TEST(LevelOneRow, EveryTwinFollowsTheSse2Arithmetic) {
  static_assert(std::size(kLevelOneRowSse2Twins) == std::size(kLevelOneRow8Sse2Twins));
  std::mt19937 rng(112);
  struct Row {
    std::vector<int16_t> low, high, out, expected;
    std::vector<int8_t> bytes;
    size_t shift;
  };
  for (size_t t = 0; t < std::size(kLevelOneRowSse2Twins); ++t) {
    const LevelOneRowTwin& twin = kLevelOneRowSse2Twins[t];
    const LevelOneRow8Twin& twin8 = kLevelOneRow8Sse2Twins[t];
    ASSERT_EQ(twin.isa, twin8.isa);
    if (!kernelIsaAvailable(twin.isa)) continue;
    for (int w : {5, 9, 10, 15, 16, 17, 33, 45, 100, 180, 360, 361, 720})
      for (int range : {600, 12000, 65536, 0})  // ordinary bands, values that saturate, the limits
        for (int count : {1, 2}) {
          SCOPED_TRACE(testing::Message() << twin.name << " w=" << w << " range=" << range << " rows=" << count);
          const int n = (w + 1) / 2, nh = w - n, w16 = (w + 15) / 16 * 16;
          Row rows[2];
          LevelOneRowJob jobs[2];
          LevelOneRowJob8 jobs8[2];
          for (int i = 0; i < count; ++i) {
            Row& row = rows[i];
            row.shift = rng() % 8;
            row.low.resize(row.shift + w16 / 2);
            row.high.resize(row.shift + std::max(nh + 2, w16 / 2));
            for (auto& v : row.low) v = lanemodel::RandomSample(rng, range);
            for (auto& v : row.high) v = lanemodel::RandomSample(rng, range);
            const auto low = row.low.begin() + row.shift, high = row.high.begin() + row.shift;
            row.expected = Sse2Model(std::vector<int16_t>(low, low + n), std::vector<int16_t>(high, high + nh), w);
            row.out.assign(row.shift + w16 + 8, 0x7A5A);
            row.bytes.assign(row.shift + w16 + 16, 0x5A);
            jobs[i] = {row.low.data() + row.shift, row.high.data() + row.shift, row.out.data() + row.shift};
            LevelOneHighSpares(jobs[i].high, 0, 1, w);
            jobs8[i] = {jobs[i].low, jobs[i].high, row.bytes.data() + row.shift};
          }
          std::vector<int16_t> scratch(LevelOneSse2ScratchSamples(w) + 1);
          twin.fn(jobs, count, w, scratch.data() + 1);
          twin8.fn(jobs8, count, w, scratch.data() + 1);  // the spare samples are the same again
          for (int i = 0; i < count; ++i) {
            const Row& row = rows[i];
            std::vector<int8_t> expectedBytes(w);
            for (int j = 0; j < w; ++j)
              expectedBytes[j] = static_cast<int8_t>(std::clamp(Add(row.expected[j], 8) >> 4, -128, 127));
            EXPECT_EQ(row.expected, std::vector<int16_t>(row.out.begin() + row.shift, row.out.begin() + row.shift + w));
            EXPECT_EQ(expectedBytes,
                      std::vector<int8_t>(row.bytes.begin() + row.shift, row.bytes.begin() + row.shift + w));
            for (size_t j = 0; j < row.out.size(); ++j)
              if (j < row.shift || j >= row.shift + w16) {
                ASSERT_EQ(0x7A5A, row.out[j]) << i << ":" << j;
              }
            for (size_t j = 0; j < row.bytes.size(); ++j)
              if (j < row.shift || j >= row.shift + w16) {
                ASSERT_EQ(0x5A, row.bytes[j]) << i << ":" << j;
              }
          }
        }
  }
}

}  // namespace
}  // namespace kvkernels
