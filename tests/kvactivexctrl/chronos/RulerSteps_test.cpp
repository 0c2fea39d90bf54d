// The ruler's steps and its label masks.
#include "kvactivexctrl/chronos/RulerSteps.h"

#include <gtest/gtest.h>

#include "kvactivexctrl/chronos/TimeMask.h"

namespace {

// Times are in microseconds, so 5000 days is 432000000000000 and needs 64 bits.
constexpr uint64_t kMs = 1000, kS = 1000 * kMs, kMin = 60 * kS, kD = 86400 * kS;

TEST(RulerSteps, PicksTheFirstMajorStepThatIsLargeEnough) {
  const struct {
    uint64_t needed, major, minor;
  } cases[] = {
      {0, 1 * kMs, 1 * kMs},
      {1 * kMs, 1 * kMs, 1 * kMs},
      {1 * kMs + 1, 2 * kMs, 1 * kMs},
      {125 * kS, 5 * kMin, 1 * kMin},
      {30 * kS, 30 * kS, 15 * kS},
      {3 * kD, 5 * kD, 1 * kD},
      {5000 * kD, 5000 * kD, 1000 * kD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.needed);
    RulerStep step;
    ASSERT_TRUE(pickRulerStep(c.needed, step));
    EXPECT_EQ(c.major, step.major);
    EXPECT_EQ(c.minor, step.minor);
  }
  RulerStep step;
  // A step equal to the need is enough (30 s gets 30 s), but one microsecond more takes the next.
  // Past the largest step there is nothing to pick, so the call returns false.
  EXPECT_FALSE(pickRulerStep(5000 * kD + 1, step));
}

TEST(TimeMask, ReplacesEveryTokenInOrder) {
  const MaskFields fields = {2006, 12, 24, 13, 5, 9, 250};
  EXPECT_EQ("24/12/2006 13:05:09.250", formatMaskFields("%d/%mo/%y %h:%mi:%s", fields));
  // Case matters: %S gives the two-digit seconds, %s adds the milliseconds, so 9 s and 250 ms
  // become 09 and 09.250.
  EXPECT_EQ("09 09.250", formatMaskFields("%S %s", fields));
  // Letters right after a token stay literal: %hh is the hour followed by an h.
  EXPECT_EQ("2006-12-24T13h05m09s", formatMaskFields("%y-%mo-%dT%hh%mim%Ss", fields));
  EXPECT_EQ("0001/01/01", formatMaskFields("%y/%mo/%d", {1, 1, 1, 0, 0, 0, 0}));
}

}  // namespace
