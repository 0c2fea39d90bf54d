// JKorvaWidgetPeriod_test.cpp - the rendering thread's frame and timer periods.
#include <gtest/gtest.h>

#include "kvactivexctrl/pictor/internal/widget/FramePeriod.h"

namespace {

// Rates are in hundredths per second, so the expected period is 100000 / rate in whole
// milliseconds: 5994 gives 16, 1666 gives 60, and 2500 played at 4x gives 10. Board rows with a
// parity set take twice that, 40 instead of 20. The last two rows end at 10 ms, where the division
// gives 5 or has no rate to divide by.
TEST(FramePeriod, FollowsTheCategoryAndRates) {
  const struct {
    const char* what;
    int32_t category, nominal, effective;
    double playRate;
    int32_t parity, skip;
    int32_t period, timer;
    bool low;
  } cases[] = {
      {"board, interlaced", 3, 5000, 5000, 1.0, 0, 0, 20, 20, false},
      {"board, odd fields", 3, 5000, 5000, 1.0, 1, 0, 40, 40, false},
      {"network NTSC", 2, 5994, 5994, 1.0, 0, 0, 16, 10, false},
      {"network NTSC skip 1", 2, 5994, 2997, 1.0, 0, 1, 33, 10, false},
      {"network skip 2", 2, 5000, 1666, 1.0, 0, 2, 60, 60, true},
      {"file 29.97", 1, 2997, 2997, 1.0, 3, 0, 33, 30, false},
      {"file at 4x", 1, 2500, 2500, 4.0, 0, 0, 10, 10, false},
      {"file slowed", 1, 2500, 1250, 1.0, 1, 0, 80, 80, true},
      {"file without a rate", 1, 2500, 0, 1.0, 0, 0, 10, 10, true},
      {"in-process fast", 4, 20000, 20000, 1.0, 0, 0, 10, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FramePeriod p = startFramePeriod(c.category, c.nominal, c.effective, c.playRate, c.parity, c.skip);
    EXPECT_EQ(c.period, p.period);
    EXPECT_EQ(c.timer, p.timerPeriod);
    EXPECT_EQ(c.low, p.lowPriority);
  }
}

// Here the 33 ms file period gives a 10 ms timer, whereas startFramePeriod above gives 30 ms for
// the same 2997 rate.
TEST(FramePeriod, AParityChangeUsesTheRatesWithoutTheFileTimerException) {
  const FramePeriod board = fileFramePeriod(5000, 5000, 1.0, 2, false, false);
  EXPECT_EQ(40, board.period);
  const FramePeriod file = fileFramePeriod(2997, 2997, 1.0, 0, true, false);
  EXPECT_EQ(33, file.period);
  EXPECT_EQ(10, file.timerPeriod);
}

}  // namespace
