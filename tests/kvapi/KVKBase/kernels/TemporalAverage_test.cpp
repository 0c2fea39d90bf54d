// Temporal averages: restarts, the weight sequences by age, the Hold variants, the YCbCr chroma,
// the 16-bit dead zone, and every twin against the reference for every weighting.
#include "kvapi/KVKBase/kernels/TemporalAverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kvapi/KVKBase/kernels/TemporalAverage_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

using Kernel8 = void (*)(const uint8_t*, uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, uint32_t);
using Kernel16 = void (*)(int16_t*, int32_t, int16_t*, int32_t, const uint8_t*, int32_t, uint8_t*, int32_t, uint32_t,
                          uint32_t, int32_t);

constexpr uint32_t kWidth = 21;  // one vector step and a tail

// One picture whose pixels all hold the same average and age, fed with uniform new images.
struct Track8 {
  Track8(uint8_t average, uint8_t startAge) : v(kWidth, average), a(kWidth, startAge) {}
  // One call with new sample n and trigger t; expects every pixel to agree and returns pixel 0.
  uint8_t feed(Kernel8 kernel, uint8_t n, uint8_t t) {
    // A trigger of 1 restarts a pixel; the tests here pass 0 to let it go on from its stored age.
    const std::vector<uint8_t> image(kWidth, n), trigger(kWidth, t);
    kernel(image.data(), v.data(), trigger.data(), a.data(), kWidth, kWidth, kWidth, kWidth, kWidth, 1);
    // Position must not matter for uniform input, so a difference between the vector step and the
    // tail is caught on each call.
    EXPECT_EQ(std::vector<uint8_t>(kWidth, v[0]), v);
    EXPECT_EQ(std::vector<uint8_t>(kWidth, a[0]), a);
    return v[0];
  }
  std::vector<uint8_t> v, a;
};

TEST(TemporalAverage, RestartTakesTheNewSampleOrTheSoftShare) {
  const struct {
    const char* name;
    Kernel8 kernel;
    uint8_t want;
  } cases[] = {{"Recip", mmxTemporalAverageRecip, 200}, {"RecipSoft", mmxTemporalAverageRecipSoft, 185},
               {"Ramp4", mmxTemporalAverageRamp4, 200}, {"Ramp4Hold", mmxTemporalAverageRamp4Hold, 200},
               {"Ramp8", mmxTemporalAverageRamp8, 200}, {"Ramp8Hold", mmxTemporalAverageRamp8Hold, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Track8 track(40, 3);
    EXPECT_EQ(c.want, track.feed(c.kernel, 200, 1));  // RecipSoft: (58 * 200 + 6 * 40 + 32) >> 6
    // A restart counts as age 1 whatever the stored age was, and the age then moves on to 2.
    EXPECT_EQ(2, track.a[0]);
  }
}

// Binds the reciprocal weights to the scalar reference, so that it has the Kernel8 signature and
// can run the same sequence as the public kernel.
void recipScalar(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age, int32_t imagePitch,
                 int32_t averagePitch, int32_t triggerPitch, int32_t agePitch, uint32_t width, uint32_t rows) {
  temporalAverage8_scalar(kRecipWeights, image, average, trigger, age, imagePitch, averagePitch, triggerPitch, agePitch,
                          width, rows);
}

TEST(TemporalAverage, ReciprocalWeightsFollowTheRunningMean) {
  for (Kernel8 kernel : {mmxTemporalAverageRecip, recipScalar}) {
    Track8 track(0, 0);
    EXPECT_EQ(100, track.feed(kernel, 100, 1));
    // Age 2 weighs the new sample 32 of 64: (32 * 50 + 32 * 100 + 32) >> 6 = 75.
    EXPECT_EQ(75, track.feed(kernel, 50, 0));
    EXPECT_EQ(3, track.a[0]);
    EXPECT_EQ(77, track.feed(kernel, 80, 0));  // a trigger of 0 at age 3: weight 21, age 4
    EXPECT_EQ(4, track.a[0]);
    // At age 4 the weight is 16 of 64: (16 * 20 + 48 * 77 + 32) >> 6 = 63. The age is capped, so
    // later samples keep this weight.
    EXPECT_EQ(63, track.feed(kernel, 20, 0));
    EXPECT_EQ(4, track.a[0]);
  }
}

TEST(TemporalAverage, AgeZeroKeepsTheAverageForReciprocals) {
  Track8 track(90, 0);
  // Age 0 without a trigger gives the new sample no weight, but the age still advances to 1, which
  // makes the next call a copy.
  EXPECT_EQ(90, track.feed(mmxTemporalAverageRecip, 10, 0));
  EXPECT_EQ(1, track.a[0]);
  EXPECT_EQ(2, track.feed(mmxTemporalAverageRecip, 2, 0));  // age 1 copies the new image
}

TEST(TemporalAverage, HoldVariantsFreezeRampsKeepTheLastWeight) {
  Track8 hold(0, 0), ramp(0, 0);
  hold.feed(mmxTemporalAverageRamp4Hold, 100, 1);
  ramp.feed(mmxTemporalAverageRamp4, 100, 1);
  // Both tracks leave the restart at age 2. The new sample then weighs 3/4, 2/4 and 1/4, for
  // example (3 * 200 + 100 + 2) >> 2 = 175, which brings the Hold track to age 5.
  for (int call = 2; call <= 4; ++call) {
    hold.feed(mmxTemporalAverageRamp4Hold, 200, 0);
    ramp.feed(mmxTemporalAverageRamp4, 200, 0);
  }
  EXPECT_EQ(191, hold.v[0]);  // 100, 175, 188, 191
  for (int call = 5; call <= 8; ++call) {
    // The old average must be saved before feed overwrites it, because the expected value is
    // computed from it. In the first pass it is 191, giving (200 + 573 + 2) >> 2 = 193, while the
    // Hold track stays at 191.
    const uint8_t before = ramp.v[0];
    EXPECT_EQ(191, hold.feed(mmxTemporalAverageRamp4Hold, 200, 0));
    EXPECT_EQ(5, hold.a[0]);
    EXPECT_EQ((200 + 3 * before + 2) >> 2, ramp.feed(mmxTemporalAverageRamp4, 200, 0));
    EXPECT_EQ(4, ramp.a[0]);
  }
  Track8 hold8(0, 0);
  hold8.feed(mmxTemporalAverageRamp8Hold, 100, 1);
  // The restart leaves age 2 and these seven calls raise it to 9, the age at which the Hold form
  // stops changing.
  for (int call = 2; call <= 8; ++call) hold8.feed(mmxTemporalAverageRamp8Hold, 200, 0);
  const uint8_t frozen = hold8.v[0];
  // A new sample of 0 would pull the average down if it still had any weight.
  EXPECT_EQ(frozen, hold8.feed(mmxTemporalAverageRamp8Hold, 0, 0));
  EXPECT_EQ(9, hold8.a[0]);
}

TEST(TemporalAverage, Ramp4YCbCrBlendsLumaAndTakesTheNewChroma) {
  const uint32_t pixels = 19, pitchPixels = 24;
  // The fill of 99 differs from both new chroma values, so old chroma left in place would show, as
  // would a write past the width.
  std::vector<uint8_t> image(2 * pitchPixels), average(2 * pitchPixels, 99);
  for (uint32_t i = 0; i < pixels; ++i) {
    image[2 * i] = 200;
    // Neighbouring pixels get different chroma, so a value taken from the wrong pixel is caught.
    image[2 * i + 1] = static_cast<uint8_t>(i % 2 ? 33 : 17);
    average[2 * i] = 40;
  }
  std::vector<uint8_t> trigger(pixels, 0), age(pixels, 3);
  mmxTemporalAverageRamp4YCbCr(image.data(), average.data(), trigger.data(), age.data(), pitchPixels, pitchPixels,
                               pixels, pixels, pixels, 1);
  for (uint32_t i = 0; i < pixels; ++i) {
    EXPECT_EQ(120, average[2 * i]) << i;  // (2 * 200 + 2 * 40 + 2) >> 2
    EXPECT_EQ(image[2 * i + 1], average[2 * i + 1]) << i;
    EXPECT_EQ(4, age[i]);
  }
  EXPECT_EQ(99, average[2 * pixels]);  // nothing past the width
}

// One 16-bit call over uniform samples; returns the result and checks it replaced the new samples.
int16_t feed16(Kernel16 kernel, int16_t n, int16_t v, uint8_t startAge, uint8_t t, int32_t threshold) {
  std::vector<int16_t> image(kWidth, n), average(kWidth, v);
  std::vector<uint8_t> trigger(kWidth, t), age(kWidth, startAge);
  // The pitches are in bytes, hence 2 * kWidth for the int16_t planes. The kernel writes to both
  // image and average, so the image is not a constant input as in the 8-bit forms.
  kernel(image.data(), 2 * kWidth, average.data(), 2 * kWidth, trigger.data(), kWidth, age.data(), kWidth, kWidth, 1,
         threshold);
  EXPECT_EQ(std::vector<int16_t>(kWidth, average[0]), average);
  EXPECT_EQ(average, image);
  // A restart gives age 2; otherwise the age grows by one up to 5.
  EXPECT_EQ(std::vector<uint8_t>(kWidth, t == 1 ? 2 : std::min(startAge + 1, 5)), age);
  return average[0];
}

TEST(TemporalAverage, SixteenBitRestartDeadZoneAndSaturation) {
  EXPECT_EQ(2000, feed16(mmxTemporalAverageRecip16, 2000, -400, 4, 1, 0));
  EXPECT_EQ(1400, feed16(mmxTemporalAverageDecay16, 2000, -400, 4, 1, 0));  // (48n + 16v + 32) >> 6
  // When |n| is below the threshold, the old average is taken as 0: 9 gives (32 * 9 + 32) >> 6 = 5
  // and -9 gives -4. The comparison is strict, so 10 at threshold 10 still blends: (320 + 32000 +
  // 32) >> 6 = 505. A threshold of 0 never clears. In the last case both 65537 and its low 16
  // bits, 1, lie above |0|, so the average is cleared.
  const struct {
    int16_t n;
    int32_t threshold;
    int16_t want;
  } cases[] = {{9, 10, 5}, {-9, 10, -4}, {10, 10, 505}, {-10, 10, 495}, {0, 0, 500}, {0, 0x10000 + 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " T=" << c.threshold);
    // Age 2: weight 32 of 64 on an average of 1000 unless the dead zone clears it.
    EXPECT_EQ(c.want, feed16(mmxTemporalAverageRecip16, c.n, 1000, 2, 0, c.threshold));
  }
  EXPECT_EQ(32767, feed16(mmxTemporalAverageRecip16, 32767, 32767, 5, 0, 0));  // age 5 stays 5
  // Equal extremes must come back unchanged: 64 * -32768 + 32 shifted right by 6 rounds down to
  // -32768, so the intermediate sum needs more than 16 bits.
  EXPECT_EQ(-32768, feed16(mmxTemporalAverageDecay16, -32768, -32768, 3, 0, 0));
}

TEST(TemporalAverage, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  for (const AgeWeights* w :
       {&kRecipWeights, &kRecipSoftWeights, &kRamp4Weights, &kRamp4HoldWeights, &kRamp8Weights, &kRamp8HoldWeights}) {
    SCOPED_TRACE(testing::Message() << "cap=" << int(w->cap) << " first=" << int(w->weights[0]));
    // Random ages and triggers, with a good share of small ages and of restarts.
    const auto small = [](uint8_t b) { return static_cast<uint8_t>(b < 200 ? b % 11 : b); };
    // Ages of 0..10 pass beyond the highest age seen above, 9, and the remaining bytes of 200 and
    // more test far larger ones. Triggers mix 0, 1 and 2 with large values, since only 1 was shown
    // to restart.
    kvtest::expectTwinsMatch(kTemporalAverage8Twins, {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
                             [&](TemporalAverage8Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                               s.mapBytes(2, [](uint8_t b) { return static_cast<uint8_t>(b < 128 ? b % 3 : b); });
                               s.mapBytes(3, small);
                               fn(*w, s.at(0), s.at(1), s.at(2), s.at(3), s.pitch(0), s.pitch(1), s.pitch(2),
                                  s.pitch(3), width, rows);
                             });
    // Image and average hold two bytes per pixel here, but trigger and age only one, hence the
    // different second numbers.
    kvtest::expectTwinsMatch(kTemporalAverageLumaTwins, {{1, 2}, {1, 2}, {1, 1}, {1, 1}},
                             [&](TemporalAverage8Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                               s.mapBytes(3, small);
                               fn(*w, s.at(0), s.at(1), s.at(2), s.at(3), s.pitch(0), s.pitch(1), s.pitch(2),
                                  s.pitch(3), width, rows);
                             });
  }
  for (const AgeWeights* w : {&kRecip16Weights, &kDecay16Weights})
    for (int32_t threshold : {0, 300, -5, 32767, -32768})
      kvtest::expectTwinsMatch(kTemporalAverage16Twins, {{2, 1}, {2, 1}, {1, 1}, {1, 1}},
                               [&](TemporalAverage16Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                                 // Ages of 0..7 include values above the cap of 5.
                                 s.mapBytes(3, [](uint8_t b) { return static_cast<uint8_t>(b % 8); });
                                 fn(*w, s.at<int16_t>(0), s.pitch(0), s.at<int16_t>(1), s.pitch(1), s.at(2), s.pitch(2),
                                    s.at(3), s.pitch(3), width, rows, threshold);
                               });
}

}  // namespace
