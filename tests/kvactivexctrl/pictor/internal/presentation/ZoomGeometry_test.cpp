// The picture's decoded size, its placement by zoom policy and the zoom window.
#include "kvactivexctrl/pictor/internal/presentation/ZoomGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Checks the arithmetic that takes a picture from its full size to its place on the screen:
// halving by decode size, the height shown for a single field, the placement by zoom policy and
// the window for zooming in. Each test passes numbers straight to the functions and shares no
// state with the others. `Rect` takes over the edges of a `RECT` so that results can be compared
// with `==` and printed when a check fails.
struct Rect {
  LONG left, top, right, bottom;
  Rect(const RECT& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}
  Rect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
  bool operator==(const Rect&) const = default;
};
// It sits in the namespace of `Rect` so that GoogleTest finds it by argument-dependent lookup and
// prints the edges.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

TEST(ZoomGeometry, DecodedSizeHalvesPerStep) {
  const PictureSize expected[] = {{720, 576}, {360, 288}, {180, 144}, {90, 72}, {45, 36}};
  for (int size = 0; size <= 4; ++size) EXPECT_EQ(expected[size], decodedPictureSize({720, 576}, size)) << size;
  // 7 x 3 becomes 4 x 2 after one step and 2 x 1 after two.
  EXPECT_EQ((PictureSize{2, 1}), decodedPictureSize({7, 3}, 2));  // odd sizes round up each time
}

TEST(ZoomGeometry, FieldDisplayHalvesOnlyFullSizeNonInterlaced) {
  const struct {
    int size, parity, height, shown;
  } cases[] = {{0, 0, 576, 576}, {0, 1, 576, 288}, {0, 2, 575, 288}, {0, 3, 576, 288}, {1, 1, 288, 288}};
  // An odd height rounds up, 575 to 288. A picture already decoded at half size keeps its 288 rows
  // even with parity 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " parity " << c.parity);
    EXPECT_EQ(c.shown, shownHeight(c.height, c.size, c.parity));
    EXPECT_EQ(c.shown != c.height, isFieldDisplay(c.size, c.parity));
  }
}

TEST(ZoomGeometry, PoliciesPlaceThePicture) {
  const struct {
    const char* name;
    int areaWidth, areaHeight, zoom;
    PictureSize decoded;
    Rect dest;
    bool fill;
  } cases[] = {
      {"best fit, pillar box", 640, 480, 1, {360, 288}, {20, 0, 620, 480}, true},
      {"centred, larger than the area", 300, 200, 0, {360, 288}, {0, 0, 300, 200}, true},
      {"centred, smaller than the area", 640, 480, 0, {360, 288}, {140, 96, 500, 384}, true},
      {"max", 640, 480, 3, {360, 288}, {0, 0, 640, 480}, false},
      {"unknown policy as max", 640, 480, 7, {360, 288}, {0, 0, 640, 480}, false},
  };
  // Best fit: 480 rows at 360:288 need 600 columns, leaving (640 - 600) / 2 = 20 on each side.
  // Centred: the margins are (640 - 360) / 2 = 140 and (480 - 288) / 2 = 96.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureLayout layout =
        layoutPicture(c.areaWidth, c.areaHeight, c.zoom, c.decoded, c.decoded.height, 1, false);
    EXPECT_EQ(c.dest, Rect(layout.dest));
    EXPECT_EQ(c.fill, layout.fill);
    EXPECT_EQ(PictureLayout::Source::kKeep, layout.source);
  }
}

TEST(ZoomGeometry, WideScreenCropsTopAndBottom) {
  const PictureLayout frame = layoutPicture(1024, 576, 2, {720, 576}, 576, 0, false);
  EXPECT_EQ(PictureLayout::Source::kCropped, frame.source);
  // The crop is 704 x 396, which is 16:9 like the area, and is centred by (720 - 704) / 2 = 8 and
  // (576 - 396) / 2 = 90.
  EXPECT_EQ(Rect(8, 90, 712, 486), Rect(frame.croppedSource));
  EXPECT_EQ(Rect(0, 0, 1024, 576), Rect(frame.dest));
  EXPECT_FALSE(frame.fill);

  const PictureLayout field = layoutPicture(1024, 576, 2, {720, 576}, 288, 0, true);
  // A field has half the rows, so only the vertical edges halve: 90 to 45 and 486 to 243.
  EXPECT_EQ(Rect(8, 45, 712, 243), Rect(field.croppedSource));
}

TEST(ZoomGeometry, WideScreenWithoutCropFallsBackToBestFit) {
  const PictureLayout layout = layoutPicture(400, 480, 2, {360, 288}, 288, 1, false);  // a tall area
  EXPECT_EQ(PictureLayout::Source::kFull, layout.source);
  // Filling 480 rows at 360:288 would take 600 columns, more than the 400 there are, so the
  // picture gets the whole area.
  EXPECT_EQ(Rect(0, 0, 400, 480), Rect(layout.dest));
  EXPECT_TRUE(layout.fill);
}

TEST(ZoomGeometry, ZoomWindowStaysInsideThePicture) {
  const struct {
    const char* name;
    double cx, cy, zw, zh;
    Rect expected;
  } cases[] = {
      {"centred, factor 2", 180, 144, 180, 144, {90, 72, 270, 216}},
      {"pushed from the left and top edges", 10, 10, 180, 144, {0, 0, 180, 144}},
      {"pushed back from the right and bottom edges", 350, 280, 180, 144, {180, 144, 360, 288}},
      {"fractional extent truncated", 180, 144, 120.5, 96.5, {119, 95, 240, 192}},
  };
  // A window over an edge is shifted, not shrunk: centre 10 would start at 10 - 90 = -80 and is
  // moved to 0, still 180 wide. In the fractional case the edges 119.75 and 240.25 are cut to 119
  // and 240, so the window is 121 wide.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Rect(zoomWindow(c.cx, c.cy, c.zw, c.zh, 360, 288)));
  }
}

}  // namespace
