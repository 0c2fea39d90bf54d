// The time line's picture, read back pixel by pixel: bands and frames, rows and spans, markers,
// the play position, the overview bar, the ruler's steps and the follow scroll.
#include <gtest/gtest.h>

#include "tests/kvactivexctrl/chronos/TimeLineFixture.h"

namespace {

constexpr COLORREF kGrey = rgbColor(64, 64, 64);
constexpr COLORREF kWhite = rgbColor(255, 255, 255);
constexpr COLORREF kYellow = rgbColor(255, 255, 0);
constexpr COLORREF kRuler = rgbColor(81, 81, 81);
constexpr COLORREF kBackground = rgbColor(212, 208, 200);
// Colour of a span with neither alarms nor highlight; the drawing tests below use it to tell a
// covered pixel from the black rows background.
constexpr COLORREF kDarkNormal = rgbColor(25, 100, 25);

using TimeLineDrawing = TimeLineFixture;

// Without rows there is nothing to place in time, which leaves the bands and their sunken frames:
// grey on the top and left edges, white on the bottom and right. The bands follow from the height,
// so the coordinates hold for 100 pixels only.
TEST_F(TimeLineDrawing, WithoutSourcesOnlyBackgroundsAndFramesAppear) {
  draw(200, 100);
  // Bands at 100 pixels: bar 0-10, upper markers 10-15, rows 15-75, ruler 75-95, lower 95-100.
  EXPECT_EQ(kGrey, at(0, 5)) << "frame of the bar, left edge";
  EXPECT_EQ(kGrey, at(100, 0)) << "frame of the bar, top edge";
  EXPECT_EQ(kWhite, at(199, 5)) << "frame of the bar, right edge";
  EXPECT_EQ(kWhite, at(100, 9)) << "frame of the bar, bottom edge";
  EXPECT_EQ(0u, at(100, 5)) << "bar: invisible range only";
  EXPECT_EQ(kBackground, at(100, 12));
  EXPECT_EQ(0u, at(100, 40)) << "rows background";
  EXPECT_EQ(kRuler, at(100, 85)) << "ruler background, no ticks";
  EXPECT_EQ(kRuler, at(100, 76));
  EXPECT_EQ(kWhite, at(100, 94)) << "frame around rows and ruler, bottom edge";
  EXPECT_EQ(kBackground, at(100, 97));
}

TEST_F(TimeLineDrawing, RowsShareTheRowsRectangleAndLabelsAreCapped) {
  for (int i = 0; i < 3; ++i) addRow({{0, 100}});
  showSeconds(0, 100);
  TimeLineCanvas canvas(200, 100);
  // Draws the rows straight into the full canvas, without the bands and the one-pixel inset of the
  // whole control, so the y values below are plain thirds of 100.
  views.sources.draw(canvas, {0, 0, 200, 100}, views.range.visible);
  EXPECT_EQ(16, views.sources.fontHeight());
  // Rows end at 33, 66 and 100; every row but the last loses its bottom line to a separator.
  for (int y : {32, 65}) EXPECT_EQ(kWhite, canvas.pixel(3, y)) << y;
  // Samples at x = 3, well left of the centred labels, so a label pixel cannot be taken for a
  // separator.
  for (int y : {0, 31, 33, 64, 66, 99}) EXPECT_EQ(kDarkNormal, canvas.pixel(3, y)) << y;
  int label = 0;
  // Stops above y = 32, where the white separator would be counted as label pixels.
  for (int y = 0; y < 32; ++y)
    for (int x = 60; x < 140; ++x) label += canvas.pixel(x, y) == kWhite;
  EXPECT_GT(label, 20) << "the first row's label, centred";
}

// With 100 s over 100 pixels one pixel is one second. A span of 10..20 s covers pixels 10 to 19:
// its start is included, its end is not.
TEST_F(TimeLineDrawing, SpanColoursFollowAlarmsHighlightAndProtection) {
  const struct {
    const char* what;
    bool alarm, highlighted;
    COLORREF color;
  } cases[] = {{"normal", false, false, kDarkNormal},
               {"normal highlighted", false, true, rgbColor(50, 200, 50)},
               {"alarm", true, false, rgbColor(100, 0, 0)},
               {"alarm highlighted", true, true, rgbColor(200, 0, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    views.sources.clearRows();
    // The reference points into the row owned by the views, so it is valid until clearRows and
    // must be fetched anew in each pass.
    SpanItem& span = addRow({{10, 20}});
    if (c.alarm) span.alarmNames.push_back("motion");
    span.highlighted = c.highlighted;
    showSeconds(0, 100);
    TimeLineCanvas canvas(100, 10);
    views.sources.draw(canvas, {0, 0, 100, 10}, views.range.visible);
    EXPECT_EQ(0u, canvas.pixel(9, 5));
    EXPECT_EQ(c.color, canvas.pixel(10, 5));
    EXPECT_EQ(c.color, canvas.pixel(19, 5));
    EXPECT_EQ(0u, canvas.pixel(20, 5));
    // Protection keeps the span's colour and lays black hatch lines over it, so one line of pixels
    // across the span must show both colours. The count avoids depending on where the lines fall.
    span.isProtected = true;
    views.sources.draw(canvas, {0, 0, 100, 10}, views.range.visible);
    int black = 0, colored = 0;
    for (int x = 10; x < 20; ++x) {
      const COLORREF pixel = canvas.pixel(x, 1);
      if (pixel == 0) ++black;
      if (pixel == c.color) ++colored;
    }
    EXPECT_GT(black, 0) << "hatch lines";
    EXPECT_GT(colored, 0) << "span colour between them";
  }
}

// The first span ends exactly at the visible start and the second begins exactly at the visible
// end. As ends are exclusive, neither may leave even a one-pixel sliver.
TEST_F(TimeLineDrawing, SpansTouchingTheVisibleEdgesCoverNoPixel) {
  addRow({{0, 10}, {20, 30}});
  views.sources.maxFontHeight = 0;  // no label over the row
  showSeconds(10, 20);
  TimeLineCanvas canvas(100, 10);
  views.sources.draw(canvas, {0, 0, 100, 10}, views.range.visible);
  for (int x = 0; x < 100; ++x) EXPECT_EQ(0u, canvas.pixel(x, 5)) << x;
}

// The margin is five pixels' worth of time, so a marker slightly outside the range still shows the
// part of its triangle that reaches in. At -0.5 s it is within 1.5 s of the edge, at -5 s it is
// not.
TEST_F(TimeLineDrawing, MarkersShowWithinTheirMarginOfTheVisibleRange) {
  addRow({{0, 100}});
  showSeconds(20, 80);
  // Rows span x 1..199 at width 200 (inset by 1): the margin is 60 s * 5 / 198, about 1.5 s.
  const struct {
    const char* what;
    double offset;  // seconds from the visible start
    bool shown;
  } cases[] = {{"inside", 30, true}, {"just left, within the margin", -0.5, true}, {"further left", -5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The offset goes through a signed type because it can be negative: -0.5 becomes -500000, and
    // adding that to the unsigned time wraps to the right value.
    group.left = JTime(kBase + 20 * kSecond + static_cast<int64_t>(c.offset * kSecond));
    // Lies 20 s past the visible end, far outside the margin, so yellow pixels can only come from
    // the left marker.
    group.right = JTime(kBase + 100 * kSecond);
    draw(200, 100);
    int yellow = 0;
    for (int x = 0; x < 200; ++x) yellow += at(x, 10) == kYellow;
    EXPECT_EQ(c.shown, yellow > 0);
  }
  group.left = JTime(kBase + 50 * kSecond);
  draw(200, 100);
  // 50 s is 30 s into a range of 60 s; adding 30, half the range, rounds to the nearest pixel: 1 +
  // 5970 / 60 = 100.
  const int x = 1 + (30 * 198 + 30) / 60;
  EXPECT_EQ(kYellow, at(x, 10));
  EXPECT_EQ(kYellow, at(x + 4, 10)) << "the upper triangle points right";
  EXPECT_EQ(kYellow, at(x, 99)) << "lower triangle";
  EXPECT_EQ(kYellow, at(x, 16)) << "dotted line across the rows";
  EXPECT_EQ(kDarkNormal, at(x, 18)) << "a gap of the dotted line";
}

TEST_F(TimeLineDrawing, PlayPositionIsAnInvertedColumnOnlyWhenShown) {
  addRow({{0, 100}});
  showSeconds(0, 100);
  group.position = JTime(kBase + 50 * kSecond);
  const int x = 1 + (50 * 198 + 50) / 100;
  draw(200, 100);
  EXPECT_EQ(kDarkNormal, at(x, 40));
  views.markers.showPlayPosition = true;
  draw(200, 100);
  // Inverting flips each colour channel, so 25, 100, 25 turns into 230, 155, 230. The column is
  // one pixel wide, as the next pixel shows.
  EXPECT_EQ(kDarkNormal ^ 0xFFFFFF, at(x, 40));
  EXPECT_EQ(kDarkNormal, at(x + 1, 40));
  // The visible end is exclusive for the position too. All columns are searched, so a column drawn
  // at the last pixel would be noticed.
  group.position = JTime(kBase + 100 * kSecond);
  draw(200, 100);
  for (int col = 0; col < 200; ++col) EXPECT_NE(kDarkNormal ^ 0xFFFFFF, at(col, 40)) << "position at the end";
}

TEST_F(TimeLineDrawing, OverviewBarMarksTheVisiblePartAndHighlightsPages) {
  addRow({{0, 100}});
  showSeconds(50, 75);
  // Set directly, without the mouse. Inverting turns the black left page white, while the right
  // page from x = 149 on stays black.
  views.range.leftHighlight = true;
  draw(200, 100);
  // Bar x 1..199: visible part from 1 + 50 * 198 / 100 = 100 to 1 + 75 * 198 / 100 = 149.
  EXPECT_EQ(rgbColor(50, 200, 50), at(100, 5));
  EXPECT_EQ(rgbColor(50, 200, 50), at(148, 5));
  EXPECT_EQ(0u, at(149, 5));
  EXPECT_EQ(0xFFFFFFu, at(99, 5)) << "left page inverted";
  EXPECT_EQ(0xFFFFFFu, at(2, 5));
  EXPECT_EQ(100, views.range.visibleRect().left);
}

TEST_F(TimeLineDrawing, RulerStepFitsTheLabels) {
  RulerStep step;
  const SIZE label = views.ruler.labelSize();
  ASSERT_GT(label.cx, 0);
  // A visible width for which the labels need a step of just under 125 s.
  const int width = 600;
  // Works back from the step to the visible time. A label needs its own width plus 5 pixels, so
  // the needed step is span * (label.cx + 5) / width. Solving for 125 s keeps the test independent
  // of the font's actual label width; the next step in the table is 5 minutes.
  const uint64_t span = 125 * kSecond * width / (label.cx + 5);
  ASSERT_TRUE(views.ruler.stepFor(span, width, step));
  EXPECT_EQ(5 * 60 * kSecond, step.major);
  EXPECT_EQ(60 * kSecond, step.minor);
  // The same calculation with 5001 days, which is more than the largest step of 5000 days.
  EXPECT_FALSE(views.ruler.stepFor(5001ull * 86400 * kSecond * width / (label.cx + 5), width, step));
  // A ruler without width has no step, and the call says so by returning false.
  EXPECT_FALSE(views.ruler.stepFor(kSecond, 0, step));
}

TEST_F(TimeLineDrawing, RulerDrawsTicksAndNothingWhenNoStepFits) {
  addRow({{0, 100}});
  views.ruler.font.height = 6;
  TimeLineCanvas canvas(400, 20);
  VisibleRange visible{kBase, kBase + 60 * kSecond};
  views.ruler.draw(canvas, {0, 0, 400, 20}, visible);
  int ticks = 0;
  for (int x = 0; x < 400; ++x) ticks += canvas.pixel(x, 5) == kWhite;
  EXPECT_GT(ticks, 2);
  EXPECT_EQ(kWhite, canvas.pixel(7, 0)) << "base line";
  // 20000 days over 400 pixels is 50 days per pixel, so a label that needs more than 100 pixels
  // asks for more than the largest step. The ruler then leaves out its base line as well as the
  // ticks and shows plain background.
  visible = {kBase - 20000ull * 86400 * kSecond, kBase};
  views.ruler.draw(canvas, {0, 0, 400, 20}, visible);
  for (int x = 0; x < 400; ++x) ASSERT_EQ(kRuler, canvas.pixel(x, 0)) << x;
}

TEST_F(TimeLineDrawing, HugeFontSizesDrawOnlyWhatTheCanvasShows) {
  addRow({{0, 100}});
  showSeconds(0, 100);
  // The test is mainly that draw returns: work that grew with the font size instead of the canvas
  // would not end in reasonable time.
  views.sources.maxFontHeight = 2000000000;
  views.ruler.font.height = 2000000000;
  draw(200, 100);  // finishes: glyphs are clipped to the canvas
  EXPECT_EQ(kGrey, at(0, 5));
}

// Each draw moves the range once, by the larger of the rate step and the width step, and no
// further than puts the position in the centre. The range is carried from one draw to the next, so
// the number of draws matters to the expected values.
TEST_F(TimeLineDrawing, FollowScrollBringsThePositionTowardTheCentre) {
  addRow({{0, 1000}});
  showSeconds(0, 100);
  group.position = JTime(kBase + 95 * kSecond);
  views.follow = true;
  draw(200, 100);
  // Rate 1: the rate step is 200 ms, the width step 2 s, so the range moves by 2 s.
  EXPECT_EQ(kBase + 2 * kSecond, views.range.visible.start);
  // The range is 2..102 s with its centre at 52 s, so only 1 s is left to go and the 2 s step is
  // cut short.
  group.position = JTime(kBase + 53 * kSecond);
  draw(200, 100);
  EXPECT_EQ(kBase + 3 * kSecond, views.range.visible.start) << "never past the position";
  // 50 times the 200 ms rate step is 10 s, more than the 2 s width step. The centre moves from 53
  // to 63 s, still short of 90 s.
  group.numerator = 50;
  group.position = JTime(kBase + 90 * kSecond);
  draw(200, 100);
  EXPECT_EQ(kBase + 13 * kSecond, views.range.visible.start) << "rate 50: a 10 s step";
}

}  // namespace
