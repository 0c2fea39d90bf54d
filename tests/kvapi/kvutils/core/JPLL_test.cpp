/*
 * Feeds constant samples to the loops that createPLL can build and checks what update answers
 * around the end of each window. Errors against the nominal value add up over a window, the full
 * window sets a new target, and the output goes there at once or in limited steps. The loops keep
 * their state between calls, so the sample counts and their order matter: one sample too few still
 * gives the old output.
 */
#include "kvapi/kvutils/core/JPLL.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kvapi/kvutils/core/JPLLP.h"
#include "kvapi/kvutils/core/JPLLPIDLock.h"

namespace {

// Feeds `count` samples of `value`; returns the last answer.
int32_t feed(JPLL& loop, int32_t value, int32_t count) {
  // With a count of 0 this returns 0, not the loop's current output.
  int32_t out = 0;
  for (int32_t i = 0; i < count; ++i) out = loop.update(value);
  return out;
}

TEST(JPLL, CreatesLoopsByKind) {
  // The ninth argument is the kind: 1 gives a JPLLP, 3 a JPLLPIDLock, and the kinds listed here
  // give null. The first counts as locked from the start, the second does not.
  for (int32_t kind : {-1, 2, 4, 7}) EXPECT_EQ(nullptr, createPLL(0, 1, 10, 10, 0, 0, 100, 100, kind, 0)) << kind;
  std::unique_ptr<JPLL> p(createPLL(0, 1, 10, 10, 0, 0, 100, 100, 1, 0));
  ASSERT_NE(nullptr, dynamic_cast<JPLLP*>(p.get()));
  EXPECT_EQ(3, static_cast<JPLLP*>(p.get())->getWindow());
  EXPECT_TRUE(p->isLocked());
  std::unique_ptr<JPLL> pid(createPLL(0, 1, 10, 10, 0, 0, 100, 100, 3, 0));
  ASSERT_NE(nullptr, dynamic_cast<JPLLPIDLock*>(pid.get()));
  EXPECT_FALSE(pid->isLocked());
}

TEST(JPLLP, TargetGrowsWithTheSquareOfTheError) {
  // The third sample completes the window. Three samples of 110 give e = 30 and 2 x 30^2 / 3^2 =
  // 200, and the sign follows the error. Samples of 80 give e = -60 and would reach -800, but the
  // lower limit of 300 holds the target at -300.
  const struct {
    int32_t sample, maximum, expected;
  } cases[] = {{110, 10000, 200}, {110, 150, 150}, {100, 10000, 0}, {90, 10000, -200}, {80, 10000, -300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    JPLLP loop(100, 0, c.maximum, 300, 0, 0, 200, 0, 0);
    EXPECT_EQ(0, feed(loop, c.sample, 2));
    EXPECT_EQ(c.expected, loop.update(c.sample));
    EXPECT_EQ(c.expected, loop.output());
  }
}

TEST(JPLLP, EachWindowFollowsItsWarmUp) {
  JPLLP loop(100, 0, 10000, 10000, 5, 0, 200, 0, 0);
  // Five warm-up samples are ignored and three fill the window, so the eighth sample is the first
  // to change the output.
  EXPECT_EQ(0, feed(loop, 110, 7));
  EXPECT_EQ(200, loop.update(110));
  EXPECT_EQ(200, feed(loop, 100, 7));  // ignored, then two of the next window
  EXPECT_EQ(0, loop.update(100));
}

TEST(JPLL, StepsTowardTheTargetWithinTheLimit) {
  // A window of 100 samples of 150 against nominal 100: e = 5000, target 1 x 5000^2 / 100^2 = 2500.
  const struct {
    int32_t interval;
    std::vector<int32_t> applied;  // from the call that completes the window on
  } cases[] = {{0, {1000, 2000, 2500, 2500}}, {2, {0, 0, 1000, 1000, 1000, 2000, 2000, 2000, 2500, 2500}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    JPLLP loop(100, 0, 10000, 10000, 0, 1000, 100, 0, c.interval);
    loop.setGain(1, 100);
    // Stops one sample short, so the first update below completes the window. At most ten calls
    // follow, too few to fill another window, so the target stays at 2500. Interval 2 puts two
    // waiting calls before each step, and the last step is only 500.
    EXPECT_EQ(0, feed(loop, 150, 99));
    std::vector<int32_t> applied;
    for (size_t i = 0; i < c.applied.size(); ++i) applied.push_back(loop.update(150));
    EXPECT_EQ(c.applied, applied);
  }
}

// Searching gain 100 and integral divisor 10, locked gain 20 and divisor 50, windows of 100.
std::unique_ptr<JPLLPIDLock> pidLoop() {
  return std::make_unique<JPLLPIDLock>(0, 20, 10000, 10000, 0, 0, 1000, 200, 0);
}

TEST(JPLLPIDLock, SaturatesWithoutWindingUp) {
  auto loop = pidLoop();
  EXPECT_EQ(10000, feed(*loop, 21, 100));  // e = 2100 > 20 x 100
  EXPECT_EQ(-10000, feed(*loop, -21, 100));
  EXPECT_EQ(0, feed(*loop, 0, 100));    // the integral stayed 0
  EXPECT_EQ(300, feed(*loop, 3, 100));  // (0 / 10 + 300) x 100 / 100
  EXPECT_EQ(330, feed(*loop, 3, 100));  // (300 / 10 + 300) x 100 / 100
}

TEST(JPLLPIDLock, LocksOnASteadyErrorAndUnlocksOnALargeOne) {
  auto loop = pidLoop();
  // Four quiet windows are not enough; the fifth one locks the loop. Later the third window with a
  // large error unlocks it.
  for (int32_t window = 1; window <= 4; ++window) {
    feed(*loop, 0, 100);
    EXPECT_FALSE(loop->isLocked()) << window;
  }
  feed(*loop, 0, 100);
  EXPECT_TRUE(loop->isLocked());
  feed(*loop, 5, 200);  // e = 500 > 4 x 100, twice
  EXPECT_TRUE(loop->isLocked());
  feed(*loop, 5, 100);
  EXPECT_FALSE(loop->isLocked());
  loop->reset(20);
  EXPECT_EQ(0, loop->output());
}

TEST(JPLLPIDLock, ZeroConstantsDoNotDivideByZero) {
  JPLLPIDLock loop(0, 0, 1000, 1000, 0, 0, 20000, 0, 0);
  // Enough samples must pass for the loop to calculate with its zero constants, since an integer
  // division by zero has undefined behaviour.
  EXPECT_EQ(0, feed(loop, 1, 500));
}

}  // namespace
