// Per-mille conversions on the edge cases of a 720 x 576 picture.
#include "kvapi/metadata/Permille.h"

#include <gtest/gtest.h>

namespace {

// Runs both integer conversions over tables of points. The expected values fit rounding to the
// nearest whole number: pixel 719 of 720 is 998.6 per mille and gives 999, while 575 of 576 is
// 998.3 and gives 998. Exactly 1000 gives the last pixel, 719 or 575, yet input outside 0 to 1000
// is not clamped: 1001 gives 577.
TEST(Permille, IntegerConversions) {
  const struct {
    MPoint in;
    MPoint toPixel;
  } toPixel[] = {{{1000, 1000}, {719, 575}}, {{500, 500}, {360, 288}}, {{0, 0}, {0, 0}},
                 {{999, 999}, {719, 575}},   {{-1, 1001}, {0, 577}},   {{2000, -500}, {1440, -287}}};
  for (const auto& c : toPixel) {
    MPoint out{};
    permilleToPixel(c.in, out, 720, 576);
    EXPECT_EQ(c.toPixel.x, out.x) << c.in.x;
    EXPECT_EQ(c.toPixel.y, out.y) << c.in.y;
  }
  const struct {
    MPoint in;
    MPoint toPermille;
  } toPermille[] = {{{360, 288}, {500, 500}}, {{719, 575}, {999, 998}}, {{0, 0}, {0, 0}}};
  for (const auto& c : toPermille) {
    MPoint out{};
    pixelToPermille(c.in, out, 720, 576);
    EXPECT_EQ(c.toPermille.x, out.x) << c.in.x;
    EXPECT_EQ(c.toPermille.y, out.y) << c.in.y;
  }
}

TEST(Permille, DoubleConversionsAreNotExactInverses) {
  const struct { double pixel, permille, back; } cases[] = {{360, 501, 360}, {2, 4, 3}, {0, 1, 0}};
  for (const auto& c : cases) {
    // Both extents are 720, so one number per step serves either axis. Pixel 2 becomes 4 per mille
    // and comes back as 3.
    DualPoint pixel{0, 0, c.pixel, c.pixel}, permille{}, back{};
    pixelToPermilleD(pixel, permille, 720, 720);
    EXPECT_EQ(c.permille, permille.dx);
    EXPECT_EQ(static_cast<int32_t>(c.permille), permille.x);
    permilleToPixelD(permille, back, 720, 720);
    EXPECT_EQ(c.back, back.dy);
    EXPECT_EQ(static_cast<int32_t>(c.back), back.y);
  }
}

}  // namespace
