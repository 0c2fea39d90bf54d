// The rate meter: events per second over the last N-1 intervals of the counter readings, near 0
// until the ring is full.
#include "kvactivexctrl/pictor/internal/widget/JRateMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A meter over scripted counter readings.
class ScriptedMeter : public JRateMeter {
 public:
  ScriptedMeter(int n, std::vector<int64_t> readings) : JRateMeter(n), readings(std::move(readings)) {}
  double frequency() const { return static_cast<double>(getFrequency()); }

 private:
  int64_t readCounter() override { return readings[next++]; }
  std::vector<int64_t> readings;
  size_t next = 0;
};

TEST(JRateMeter, RateOverTheLastNMinusOneIntervals) {
  ScriptedMeter probe(4, {});
  const auto f = static_cast<int64_t>(probe.frequency());
  // Ticks every 1/10 s, then every 1/5 s.
  ScriptedMeter meter(4, {f / 10, 2 * f / 10, 3 * f / 10, 4 * f / 10, 6 * f / 10, 8 * f / 10, 10 * f / 10});
  const double first = meter.tick();
  EXPECT_LT(first, 40.0) << "the empty slots make the first results small";
  meter.tick();
  meter.tick();
  EXPECT_NEAR(10.0, meter.tick(), 1e-6);  // three intervals of 0.1 s
  EXPECT_NEAR(3.0 / 0.4, meter.tick(), 1e-6);
  EXPECT_NEAR(3.0 / 0.5, meter.tick(), 1e-6);
  EXPECT_NEAR(5.0, meter.tick(), 1e-6);  // three intervals of 0.2 s
}

TEST(JRateMeter, EqualReadingsGiveZero) {
  ScriptedMeter meter(2, {5, 5, 5});
  meter.tick();
  EXPECT_EQ(0.0, meter.tick());
}

TEST(JPerformanceTimer, LapMeasuresBetweenReadings) {
  JPerformanceTimer timer;
  timer.start();
  const int64_t before = JPerformanceTimer::read();
  EXPECT_GE(timer.lap(), 0);
  EXPECT_GE(JPerformanceTimer::read(), before);
  EXPECT_DOUBLE_EQ(2.0, timer.secondsBetween(0, 2 * timer.getFrequency()));
}

}  // namespace
