// Point-in-polygon tests: the half-open crossing rule on a square's edges, double windings.
#include "kvapi/metadata/PointInPolygon.h"

#include <gtest/gtest.h>

namespace {

// A point on the left edge, (0, 5), counts as inside, while points on the edges at x = 10 and y =
// 10 count as outside.
TEST(PointInPolygon, SquareEdgesAndWindings) {
  const MPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const struct {
    int32_t x, y, crossing;
    bool winding;
  } cases[] = {{5, 5, 1, true},   {10, 5, 0, false}, {0, 5, 1, true},
               {11, 5, 0, false}, {5, 10, 0, false}, {5, -1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(c.crossing, pointInPolygonCrossing(square, 4, c.x, c.y));
    EXPECT_EQ(c.winding, pointInPolygonWinding(square, 4, c.x, c.y));
  }
  // The same square walked twice: a ray from (5, 5) meets two edges, an even count, so crossing
  // answers 0, while the winding number is not zero and answers true.
  const MPoint twice[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(pointInPolygonWinding(twice, 8, 5, 5));
  EXPECT_EQ(0, pointInPolygonCrossing(twice, 8, 5, 5));
  EXPECT_EQ(0, pointInPolygonCrossing(square, 0, 5, 5));
  EXPECT_FALSE(pointInPolygonWinding(square, 0, 5, 5));
  // 10 * 5 - 5 * 0 = 50. The sign gives the side, and 0 means on the line, even past the segment's
  // end as at x = 20.
  EXPECT_EQ(50, isLeft(0, 0, 10, 0, 5, 5));
  EXPECT_EQ(-50, isLeft(0, 0, 10, 0, 5, -5));
  EXPECT_EQ(0, isLeft(0, 0, 10, 0, 20, 0));
}

}  // namespace
