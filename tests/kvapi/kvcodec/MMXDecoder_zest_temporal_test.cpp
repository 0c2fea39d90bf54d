// MMXDecoder_zest_temporal_test.cpp - the temporal Haar steps across decoders: which bands each
// step walks, which operand and multiplier feed each result, and the steps with a missing operand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"

namespace {

using Dec = MMXDecoder_zest;

std::unique_ptr<Dec> makeDecoder(int32_t scale = 0, uint32_t flags = 3) {
  return std::make_unique<Dec>(176, 144, scale, FRAMEBUF_YUY2, nullptr, 0, nullptr, flags, nullptr, "");
}

void fillBand(Dec& d, int band, int16_t v) {
  const SubbandDescriptor& s = d.subbands[band];
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) s.coefficients[static_cast<int64_t>(y) * s.pitch + x] = v;
}

void fillAll(Dec& d, int16_t v) {
  for (int band = 0; band < kFrameBlockCount; ++band)
    if (d.subbands[band].coefficients != nullptr) fillBand(d, band, v);
}

// True when every sample of the band's region equals v.
bool bandIs(const Dec& d, int band, int16_t v) {
  const SubbandDescriptor& s = d.subbands[band];
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x)
      if (s.coefficients[static_cast<int64_t>(y) * s.pitch + x] != v) return false;
  return true;
}

void setMultipliers(Dec& d, int32_t m) {
  for (QuantiserPair& q : d.quantiserPairs) q.multiplier = m;
}

TEST(TemporalHaarSteps, ForwardStepsWalkTheBandsOfTheirScale) {
  const struct {
    int32_t scale;
    std::vector<int> transformed;  // empty: all 42
  } cases[] = {{0, {}}, {5, {27, 29, 31}}, {1, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    auto a = makeDecoder(), b = makeDecoder();
    fillAll(*a, 10);
    fillAll(*b, 4);
    setMultipliers(*a, 16383);  // just under one half of the sum
    setMultipliers(*b, 16383);
    Dec::temporalHaarForward2(a.get(), b.get(), c.scale);
    for (int band = 0; band < kFrameBlockCount; ++band) {
      bool expected = c.transformed.empty();
      for (int t : c.transformed) expected |= t == band;
      if (c.scale == 1 && (band == 26 || band == 28 || band == 30)) expected = false;
      SCOPED_TRACE(band);
      EXPECT_TRUE(bandIs(*a, band, expected ? 6 : 10));  // 14 * 16383 / 32768 = 6.9996
      EXPECT_TRUE(bandIs(*b, band, expected ? 2 : 4));
    }
  }
}

TEST(TemporalHaarSteps, EachResultIsScaledByItsOwnOrTheFirstMultiplier) {
  auto a = makeDecoder(), b = makeDecoder();
  // Forward: A by m_A, B by m_B. F(7, 8192) = 1, F(-8, 8192) = -1; F(x, 16384) = -x / 2.
  fillAll(*a, 7);
  fillAll(*b, 0);
  setMultipliers(*a, 8192);
  setMultipliers(*b, 16384);
  Dec::temporalHaarForward2(a.get(), b.get(), 0);
  EXPECT_TRUE(bandIs(*a, 31, 1));
  EXPECT_TRUE(bandIs(*b, 31, -3));
  fillAll(*a, -8);
  fillAll(*b, 0);
  setMultipliers(*b, 8192);
  Dec::temporalHaarForward2(a.get(), b.get(), 0);
  EXPECT_TRUE(bandIs(*a, 0, -1));

  // Scaled inverse: both results by m_A only. G(-3, 4096) = -1, G(2, 4096) = 1.
  fillAll(*a, -1);
  fillAll(*b, -2);
  setMultipliers(*a, 4096);
  setMultipliers(*b, 1);
  Dec::temporalHaarInverseScaled2(a.get(), b.get(), 0);
  EXPECT_TRUE(bandIs(*a, 12, -1));
  EXPECT_TRUE(bandIs(*b, 12, 0));  // G(1, 4096) = round(0.25) = 0
  fillAll(*a, 1);
  fillAll(*b, 1);
  Dec::temporalHaarInverseScaled2(a.get(), b.get(), 0);
  EXPECT_TRUE(bandIs(*a, 12, 1));  // G(2, 4096)
  EXPECT_TRUE(bandIs(*b, 12, 0));
}

TEST(TemporalHaarSteps, FourPictureForwardAndPlainInverse) {
  std::unique_ptr<Dec> d[4] = {makeDecoder(), makeDecoder(), makeDecoder(), makeDecoder()};
  for (auto& x : d) {
    fillAll(*x, 400);
    setMultipliers(*x, 8192);
  }
  Dec::temporalHaarForward4(d[0].get(), d[1].get(), d[2].get(), d[3].get(), 0);
  EXPECT_TRUE(bandIs(*d[0], 31, 200));  // F(800, 8192)
  for (int k = 1; k < 4; ++k) EXPECT_TRUE(bandIs(*d[k], 31, 0));

  for (auto& x : d) fillAll(*x, 0);
  fillAll(*d[0], 123);
  Dec::temporalHaarInverse4(d[0].get(), d[1].get(), d[2].get(), d[3].get());
  for (auto& x : d) EXPECT_TRUE(bandIs(*x, 5, 123));

  // Pictures in time order from (LL, LH, H1, H2) = (10, 4, 3, 1): s = 14, e = 6.
  const struct {
    bool withC, withD;
    int16_t expected[4];  // A, B, C, D afterwards
  } cases[] = {{true, true, {17, 11, 7, 5}}, {true, false, {17, 11, 6, 1}}, {false, true, {14, 7, 3, 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.withC << c.withD);
    const int16_t in[4] = {10, 4, 3, 1};
    for (int k = 0; k < 4; ++k) fillAll(*d[k], in[k]);
    Dec::temporalHaarInverse4(d[0].get(), d[1].get(), c.withC ? d[2].get() : nullptr, c.withD ? d[3].get() : nullptr);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(bandIs(*d[k], 40, c.expected[k])) << k;
  }
}

TEST(TemporalHaarSteps, PlainInverseFollowsTheFirstDecodersSkipList) {
  // Luma only: chroma bands 2 to 29 are not decoded and must stay as they are.
  auto a = makeDecoder(0, 0), b = makeDecoder(0, 0);
  fillAll(*a, 5);
  fillAll(*b, 2);
  Dec::temporalHaarInverse2(a.get(), b.get());
  for (int band = 0; band < kFrameBlockCount; ++band) {
    const bool chroma = band >= 2 && band <= 29;
    SCOPED_TRACE(band);
    EXPECT_TRUE(bandIs(*a, band, chroma ? 5 : 7));
    EXPECT_TRUE(bandIs(*b, band, chroma ? 2 : 3));
  }
}

TEST(TemporalHaarSteps, SumsWrapAndScaleBandsUsesTheOwnMultiplier) {
  auto a = makeDecoder(), b = makeDecoder();
  fillAll(*a, 32767);
  fillAll(*b, 1);
  Dec::temporalHaarInverse2(a.get(), b.get());
  EXPECT_TRUE(bandIs(*a, 31, -32768));
  EXPECT_TRUE(bandIs(*b, 31, 32766));

  fillAll(*a, -4);
  setMultipliers(*a, 4096);  // one quarter: the exact multiple -1 ends at 0
  Dec::temporalScaleBands(a.get());
  EXPECT_TRUE(bandIs(*a, 30, 0));
}

}  // namespace
