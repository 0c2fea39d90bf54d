// Tests of the logarithmic volume scale.
#include "kvapi/kvstream/audio/volumeToLevel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the two conversions between linear gain and a level from 0 to 1 at fixed points. They
// follow level = 1 + ln(gain) / 9, so a gain of 0.5 gives 1 - 0.693147 / 9 = 0.922984, and gains
// outside exp(-9) to 1 land on the nearer end.
TEST(VolumeLevel, GainToLevelIsLogarithmicAndClamped) {
  const struct {
    double gain;
    double level;
  } cases[] = {
      {0.5, 0.922984}, {1.0, 1.0},   {2.0, 1.0}, {std::exp(-4.5), 0.5}, {std::exp(-9.0), 0.0},
      {1e-6, 0.0},     {1e-10, 0.0}, {0.0, 0.0}, {-1.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    EXPECT_NEAR(c.level, volumeToLevel(c.gain), 1e-6);
  }
}

TEST(VolumeLevel, LevelToGainIsExponentialAndClamped) {
  const struct {
    double level;
    double gain;
  } cases[] = {
      {0.923, 0.500074}, {1.0, 1.0}, {1.5, 1.0}, {0.5, std::exp(-4.5)}, {0.0, std::exp(-9.0)}, {-1.0, std::exp(-9.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_NEAR(c.gain, levelToVolume(c.level), 1e-6);
  }
  // The round trip is exact only above exp(-9), about 0.000123; smaller gains would come back as
  // that floor.
  for (double gain : {0.001, 0.01, 0.1, 0.5, 0.9}) {
    SCOPED_TRACE(gain);
    EXPECT_NEAR(gain, levelToVolume(volumeToLevel(gain)), 1e-12);
  }
}

}  // namespace
