// The visible range: clamping into the sources' total range, zooming, scrolling and moving.
#include "kvactivexctrl/chronos/VisibleRange.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kS = 1000000;
constexpr uint64_t kBase = 13000000000000000;  // a valid time in 2012
const TotalRange kTotal = {kBase, kBase + 100 * kS, true};

// The times are put in order first and widened to 10 ms around their middle if shorter: a width of
// 2000 has its middle at +1000, which gives -4000 and +6000. A range that lies wholly outside is
// moved in with its width kept, while one that overlaps an end is cut there.
TEST(VisibleRange, SetWithClampingFitsTheTotalRange) {
  const struct {
    const char* what;
    uint64_t start, end;
    uint64_t wantStart, wantEnd;
  } cases[] = {
      {"inside", kBase + 10 * kS, kBase + 20 * kS, kBase + 10 * kS, kBase + 20 * kS},
      {"swapped", kBase + 20 * kS, kBase + 10 * kS, kBase + 10 * kS, kBase + 20 * kS},
      {"shorter than 10 ms", kBase + 10 * kS, kBase + 10 * kS + 2000, kBase + 10 * kS - 4000, kBase + 10 * kS + 6000},
      {"before the start", kBase - 50 * kS, kBase + 10 * kS, kBase, kBase + 10 * kS},
      {"entirely before", kBase - 50 * kS, kBase - 40 * kS, kBase, kBase + 10 * kS},
      {"after the end", kBase + 90 * kS, kBase + 200 * kS, kBase + 90 * kS, kBase + 100 * kS},
      {"entirely after", kBase + 200 * kS, kBase + 210 * kS, kBase + 90 * kS, kBase + 100 * kS},
      {"wider than the total", kBase - kS, kBase + 101 * kS, kBase, kBase + 100 * kS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VisibleRange range;
    range.set(c.start, c.end, true, kTotal);
    EXPECT_EQ(c.wantStart, range.start);
    EXPECT_EQ(c.wantEnd, range.end);
  }
}

// Clamping needs both the flag and a total range with rows. Lacking either, even a start after the
// end is stored as it is, so callers cannot count on ordered times.
TEST(VisibleRange, WithoutRowsOrClampingTheTimesAreStoredAsGiven) {
  VisibleRange range;
  range.set(5, 3, false, kTotal);
  EXPECT_EQ(5u, range.start);
  range.set(7, 2, true, TotalRange{});
  EXPECT_EQ(7u, range.start);
  EXPECT_EQ(2u, range.end);
  range.zoom(50, TotalRange{});
  range.scrollBy(1, TotalRange{});
  EXPECT_EQ(7u, range.start) << "without rows nothing moves";
}

// A positive percentage multiplies the width by (100 + p) / 100, a negative one divides by the
// same ratio: for -50, 20 s * 100 / 150 is 13.33 s, or 6666666 to each side. At -1000000 the
// result would be about 2 ms, so the 10 ms minimum applies.
TEST(VisibleRange, ZoomWidensOrNarrowsAroundTheCentre) {
  const struct {
    int32_t percent;
    uint64_t wantStart, wantEnd;
  } cases[] = {
      {0, kBase + 40 * kS, kBase + 60 * kS},
      {50, kBase + 35 * kS, kBase + 65 * kS},                       // 150 %
      {-50, kBase + 50 * kS - 6666666, kBase + 50 * kS + 6666666},  // 100/150
      {10, kBase + 39 * kS, kBase + 61 * kS},
      {-1000000, kBase + 50 * kS - 5000, kBase + 50 * kS + 5000},  // at least 10 ms
      {1000, kBase, kBase + 100 * kS},                             // each side cut at the total range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    VisibleRange range{kBase + 40 * kS, kBase + 60 * kS};
    range.zoom(c.percent, kTotal);
    EXPECT_EQ(c.wantStart, range.start);
    EXPECT_EQ(c.wantEnd, range.end);
  }
}

// Unlike zooming, scrolling and moving keep the width of 20 s, so the start can go no further than
// 80 s.
TEST(VisibleRange, ScrollAndMoveStopAtTheEnds) {
  VisibleRange range{kBase + 40 * kS, kBase + 60 * kS};
  range.scrollBy(10 * kS, kTotal);
  EXPECT_EQ(kBase + 50 * kS, range.start);
  range.scrollBy(100 * kS, kTotal);
  EXPECT_EQ(kBase + 80 * kS, range.start);
  EXPECT_EQ(kBase + 100 * kS, range.end);
  // Cast before negating, as kS is unsigned and the scroll distance is signed.
  range.scrollBy(-static_cast<int64_t>(200 * kS), kTotal);
  EXPECT_EQ(kBase, range.start);
  EXPECT_EQ(kBase + 20 * kS, range.end);
  // Starting at 95 s would put the end at 115 s, so the range stops at 80..100 s.
  range.moveStartTo(kBase + 95 * kS, kTotal);
  EXPECT_EQ(kBase + 80 * kS, range.start);
  range.moveStartTo(kBase - kS, kTotal);
  EXPECT_EQ(kBase, range.start);
  range.moveStartTo(kBase + 30 * kS, kTotal);
  EXPECT_EQ(kBase + 50 * kS, range.end);
}

}  // namespace
