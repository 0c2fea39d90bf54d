// Tests of TimeSpan and the span-list algebra.
#include "kvapi/kvarchiveutils/SpanLists.h"

#include <gtest/gtest.h>

#include <map>

#include "ArchiveFixtures.h"

namespace {

using archive_test::readWire;
using archive_test::wireText;

// Checks TimeSpan and the list functions built on it, with small numbers in place of real times.
// Lists are built from start and end pairs and compared as text, so each table row shows its input
// and result side by side. Both ends belong to a span, yet touching is treated differently by each
// operation, which is what many rows pin down.
SpanList spans(std::initializer_list<std::pair<uint64_t, uint64_t>> list) {
  SpanList out;
  for (const auto& [s, e] : list) out.emplace_back(JTime(s), JTime(e));
  return out;
}

std::string text(const SpanList& list) {
  std::string out;
  for (const TimeSpan& span : list)
    out += "[" + std::to_string(span.m_startDate.value) + "," + std::to_string(span.m_endDate.value) + "]";
  return out;
}

TEST(TimeSpan, DefaultCoversTheWholeLineAndTravelsAsZeroAndMinusOne) {
  const TimeSpan span;
  EXPECT_EQ(0u, span.m_startDate.value);
  EXPECT_EQ(UINT64_MAX, span.m_endDate.value);
  // The open end is sent as -1, and reading it gives UINT64_MAX again.
  EXPECT_EQ("TimeSpan_s__m_endDate=-1, TimeSpan_s__m_startDate=0", wireText(span, "s"));

  TimeSpan back(JTime(5), JTime(6));
  EXPECT_EQ("", readWire(wireText(span, "s"), "s", back));
  EXPECT_EQ(0u, back.m_startDate.value);
  EXPECT_EQ(UINT64_MAX, back.m_endDate.value);

  EXPECT_NE("", readWire("TimeSpan_s__m_startDate=3", "s", back));  // end missing
}

TEST(TimeSpan, PointConstructorAndOverlapOrdering) {
  // A point becomes a span one microsecond long, 7 to 8.
  const TimeSpan point(JTime(7));
  EXPECT_EQ(7u, point.m_startDate.value);
  EXPECT_EQ(8u, point.m_endDate.value);

  const struct {
    uint64_t as, ae, bs, be;
    bool overlap;
  } cases[] = {{0, 10, 10, 20, true}, {0, 10, 11, 20, false}, {5, 5, 0, 10, true}, {0, 100, 20, 30, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.as << "," << c.ae << " vs " << c.bs << "," << c.be);
    const TimeSpan a(JTime(c.as), JTime(c.ae)), b(JTime(c.bs), JTime(c.be));
    EXPECT_EQ(c.overlap, a.overlaps(b));
    // Equality means overlap, and less-than means lying wholly before. Two spans can thus both
    // equal a third without equalling each other, so ordered containers need keys that do not
    // overlap.
    EXPECT_EQ(c.overlap, a == b);
    EXPECT_EQ(!c.overlap, a < b || b < a);
  }

  // A map keyed by span finds the entry that contains a point.
  std::map<TimeSpan, int> map{{TimeSpan(JTime(0), JTime(9)), 1}, {TimeSpan(JTime(10), JTime(20)), 2}};
  // The probe 15 to 15 lies inside 10 to 20 and so counts as the same key.
  EXPECT_EQ(2, map.find(TimeSpan(JTime(15), JTime(15)))->second);
  EXPECT_EQ(2, map.lower_bound(TimeSpan(JTime(10), JTime(10)))->second);
}

// Spans that share an end value merge, but neighbours do not: 0 to 10 joins 10 to 20, while 11 to
// 20 stays apart. Merging also chains, as 0 to 5, 3 to 12 and 12 to 25 become 0 to 25.
TEST(SpanLists, Unite) {
  const struct {
    SpanList a, b;
    std::string expected;
  } cases[] = {
      {spans({{0, 10}}), spans({{10, 20}}), "[0,20]"},
      {spans({{0, 10}}), spans({{11, 20}}), "[0,10][11,20]"},
      {spans({{0, 5}, {30, 40}}), spans({{3, 12}, {12, 25}, {50, 60}}), "[0,25][30,40][50,60]"},
      {spans({{0, 100}}), spans({{10, 20}, {30, 40}}), "[0,100]"},
      {{}, spans({{1, 2}}), "[1,2]"},
      {{}, {}, ""},
  };
  for (const auto& c : cases) {
    SpanList out;
    uniteSpanLists(c.a, c.b, out);
    EXPECT_EQ(c.expected, text(out)) << text(c.a) << " + " << text(c.b);
  }
}

// A single shared point yields nothing here, although overlaps() is true for 0 to 10 and 10 to 20.
TEST(SpanLists, Intersect) {
  const struct {
    SpanList a, b;
    std::string expected;
  } cases[] = {
      {spans({{0, 10}}), spans({{10, 20}}), ""},
      {spans({{0, 10}}), spans({{5, 20}}), "[5,10]"},
      {spans({{0, 100}}), spans({{10, 20}, {30, 40}}), "[10,20][30,40]"},
      {spans({{0, 10}, {20, 30}}), spans({{5, 25}}), "[5,10][20,25]"},
      {spans({{0, 10}}), spans({{0, 10}}), "[0,10]"},
      {spans({{0, 10}}), {}, ""},
  };
  for (const auto& c : cases) {
    SpanList out;
    intersectSpanLists(c.a, c.b, out);
    EXPECT_EQ(c.expected, text(out)) << text(c.a) << " * " << text(c.b);
  }
}

TEST(SpanLists, JoinTouching) {
  const struct {
    SpanList list;
    std::string expected;
  } cases[] = {
      {spans({{0, 10}, {10, 20}, {21, 30}}), "[0,20][21,30]"},
      {spans({{0, 1}, {1, 2}, {2, 3}}), "[0,3]"},
      {spans({{5, 6}}), "[5,6]"},
      {{}, ""},
  };
  // Copied for each row because joinTouchingSpans changes the list in place and the table is
  // const.
  for (auto c : cases) {
    joinTouchingSpans(c.list);
    EXPECT_EQ(c.expected, text(c.list));
  }
}

// Spans of the first list are cut at the borders of the second, and the overlapping parts are kept
// as pieces. The gap sets the distance to the rest: cutting 0 to 100 at 10 to 20 with gap 1 ends
// the left piece at 9 and starts the right one at 21. With gap 10, a cut at 0 to 5 resumes at 15.
// If the cut starts below the gap, as 5 does with gap 10, the left end becomes 0 instead of
// wrapping around.
TEST(SpanLists, Split) {
  const struct {
    SpanList a, b;
    uint64_t gap;
    std::string expected;
  } cases[] = {
      {spans({{0, 100}}), spans({{10, 20}}), 1, "[0,9][10,20][21,100]"},
      {spans({{0, 100}}), spans({{0, 20}}), 1, "[0,20][21,100]"},
      {spans({{0, 100}}), spans({{200, 300}}), 1, "[0,100]"},
      {spans({{0, 10}, {20, 30}}), spans({{5, 25}}), 1, "[0,4][5,10][20,25][26,30]"},
      {spans({{0, 100}}), spans({{0, 5}}), 10, "[0,5][15,100]"},
      {spans({{3, 100}}), spans({{5, 8}}), 10, "[3,0][5,8][18,100]"},  // x < gap: end 0
  };
  for (const auto& c : cases) {
    SpanList out;
    splitTimeSpans(c.a, c.b, c.gap, out);
    EXPECT_EQ(c.expected, text(out)) << text(c.a) << " / " << text(c.b);
  }
}

}  // namespace
