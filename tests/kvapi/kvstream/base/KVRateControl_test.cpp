// Tests of the rate controller: the band table at given qualities and the control step's rules,
// with a synthetic coded-video sequence held to its target.
#include "kvapi/kvstream/base/KVRateControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(KVRateControl, FillsTheBandTableForAQuality) {
  KVBandEntry bands[KVRateControl::kBands];
  KVRateControl control(bands, 100000, 360, 288, 0);
  const struct {
    int32_t quality, entry, scale, binWidth;
  } cases[] = {
      {100, 0, 256, 1024},  {100, 1, 128, 2048}, {100, 2, 128, 2048}, {100, 3, 512, 512}, {100, 21, 2048, 128},
      {100, 22, 1024, 256}, {100, 30, 4096, 64}, {41, 0, 33, 7943},   {41, 30, 530, 494}, {0, 3, 16, 16384},
      {0, 21, 64, 4096},    {0, 30, 256, 1024},  {40, 0, 5, 65280},   {40, 2, 5, 65280},  {19, 41, 256, 1024},
      {20, 41, 256, 1024},  {21, 41, 265, 989},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "q=" << c.quality << " e=" << c.entry);
    control.computeBands(bands, c.quality);
    EXPECT_EQ(c.scale, bands[c.entry].scale);
    EXPECT_EQ(c.binWidth, bands[c.entry].binWidth);
  }
  // One of the two is always 262144 divided by the other.
  for (int32_t q = 0; q <= 100; ++q) {
    control.computeBands(bands, q);
    for (const KVBandEntry& b : bands)
      EXPECT_TRUE(b.scale == 262144 / b.binWidth || b.binWidth == 262144 / b.scale || b.scale == 5) << q;
  }
}

TEST(KVRateControl, StartsFromTheSizeTableAndThePictureArea) {
  KVBandEntry bands[KVRateControl::kBands];
  KVRateControl control(bands, 100000, 360, 288, 0);
  EXPECT_EQ(4800 * 600 / 256, control.predictSize(40));  // size factor 256, correction 600
  EXPECT_EQ(1653 * 600 / 256, control.predictSize(0));
  EXPECT_EQ(23739 * 600 / 256, control.predictSize(100));
  EXPECT_EQ(100, control.getQuality());
  control.reset(bands, 100000, 720, 576, 0);
  EXPECT_EQ(4800 * 4 * 600 / 256, control.predictSize(40));  // size factor 1024
  control.reset(bands, 1, 360, 288, 0);
  EXPECT_EQ(0, control.getQuality());     // even quality 1 predicts too much
  control.reset(bands, 5000, 10, 10, 0);  // size factor 0: every prediction 0
  const int32_t sizes[] = {7000};
  EXPECT_EQ(100, control.update(bands, sizes));
}

TEST(KVRateControl, AdaptsTheCorrectionFactorByTheRules) {
  KVBandEntry bands[KVRateControl::kBands];
  // A group as predicted leaves the factor alone.
  KVRateControl exact(bands, 5000, 360, 288, 0);
  const int32_t q = exact.getQuality();
  const int32_t predicted[] = {exact.predictSize(q)};
  const int32_t before = exact.predictSize(100);
  exact.update(bands, predicted);
  EXPECT_EQ(before, exact.predictSize(100));

  // Empty groups bring the factor down to its minimum 160 while the quality stays below 50...
  KVRateControl hold(bands, 4300, 360, 288, 0);
  const int32_t empty[] = {0};
  for (int32_t i = 0; i < 50 && hold.predictSize(100) != 23739 * 160 / 256; ++i) hold.update(bands, empty);
  ASSERT_EQ(23739 * 160 / 256, hold.predictSize(100));
  ASSERT_GE(hold.getQuality(), 50);
  // ... then, at a quality of 50 or more, a small group sets it to 256 instead of adapting it.
  hold.update(bands, empty);
  EXPECT_EQ(23739, hold.predictSize(100));

  // A group far beyond the prediction with a factor below 384 scales it by S / P at once.
  KVRateControl jump(bands, 4300, 360, 288, 0);
  for (int32_t i = 0; i < 20 && jump.predictSize(100) >= 23739; ++i) jump.update(bands, empty);
  ASSERT_LT(jump.predictSize(100), 23739);  // a factor below 256
  const int32_t p = jump.predictSize(jump.getQuality());
  const int32_t huge[] = {p * 16 / 5};
  jump.update(bands, huge);
  EXPECT_GT(jump.predictSize(100), 23739 * 1024 / 256);  // beyond the adaptation's cap
}

TEST(KVRateControl, HoldsASyntheticSequenceToItsTarget) {
  // A coder whose frames come out `bias` times the size table's prediction, plus noise; groups of
  // `frames` frames whose later frames are a fraction of the first.
  const struct {
    double bias;
    int32_t level;
    int32_t bandwidth;
  } cases[] = {{1.0, 0, 6000}, {3.0, 0, 6000}, {0.5, 0, 8000}, {2.0, 2, 8000}, {1.5, 1, 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bias=" << c.bias << " level=" << c.level);
    KVBandEntry bands[KVRateControl::kBands];
    KVRateControl control(bands, c.bandwidth, 360, 288, c.level);
    const int32_t frames = 1 << c.level;
    uint32_t noise = 12345;
    int64_t total = 0, groups = 0;
    for (int32_t g = 0; g < 400; ++g) {
      const double base = 4800.0 * std::pow(1.027, control.getQuality() - 40) * c.bias;
      std::vector<int32_t> sizes(frames);
      for (int32_t f = 0; f < frames; ++f) {
        noise = noise * 1664525u + 1013904223u;
        const double jitter = 0.9 + 0.2 * (noise >> 8) / double(1 << 24);
        sizes[f] = static_cast<int32_t>(base * jitter * (f == 0 ? 1.0 : 0.4));
      }
      control.update(bands, sizes.data());
      if (g >= 200) {
        for (int32_t s : sizes) total += s;
        ++groups;
      }
    }
    const double perFrame = double(total) / double(groups * frames);
    EXPECT_LT(perFrame, 1.1 * c.bandwidth);
    EXPECT_GT(perFrame, 0.7 * c.bandwidth);
  }
}

TEST(KVRateControl, StepsThroughTheQualitiesWithANegativeBandwidth) {
  KVBandEntry bands[KVRateControl::kBands];
  KVRateControl control(bands, -1, 360, 288, 0);
  EXPECT_EQ(0, control.getQuality());
  const int32_t busy[] = {1}, idle[] = {0};
  for (int32_t q = 1; q <= 99; ++q) ASSERT_EQ(q, control.update(bands, busy));
  EXPECT_EQ(0, control.update(bands, busy));    // from 99
  EXPECT_EQ(100, control.update(bands, idle));  // from 0
  for (int32_t q = 99; q >= 1; --q) ASSERT_EQ(q, control.update(bands, idle));
  EXPECT_EQ(100, control.update(bands, idle));  // from 1
  EXPECT_EQ(256, bands[0].scale);
}

TEST(KVRateControl, GroupsWithAnEmptyFirstFrameDoNotStopTheControl) {
  KVBandEntry bands[KVRateControl::kBands];
  KVRateControl control(bands, 5000, 360, 288, 2);
  const int32_t sizes[] = {0, 100, 100, 100};
  const int32_t q = control.update(bands, sizes);
  EXPECT_GE(q, 0);
  EXPECT_LE(q, 100);
}

}  // namespace
