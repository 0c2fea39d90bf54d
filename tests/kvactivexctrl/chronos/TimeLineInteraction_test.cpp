// The mouse machine over a faked group: selecting on the rows (with autoscroll past the edges),
// paging and dragging on the overview bar, panning on the ruler, zooming, hover cursors and the
// play-position tick that makes the range follow playback.
#include "kvactivexctrl/chronos/TimeLineInteraction.h"

#include <gtest/gtest.h>

#include "tests/kvactivexctrl/chronos/TimeLineFixture.h"

namespace {

// Stands in for the window: counts repaint requests and remembers which timers run. Timer ids
// index a two-element array, so they must be 0 or 1; the autoscroll timer is 0.
class FakeHost : public TimeLineInteractionHost {
 public:
  bool gui = true;
  int redraws = 0;
  bool timer[2] = {false, false};
  bool guiOn() const override { return gui; }
  void redraw() override { ++redraws; }
  void setWindowTimer(int id, bool run) override { timer[id] = run; }
};

// 600 x 100 pixels: bar x 1..599 y 1..9, rows x 1..599 y 16..75, ruler x 1..599 y 75..94. Total
// range 0..1000 s, 100..200 s visible.
class TimeLineMouse : public TimeLineFixture {
 protected:
  // The single row sets the total range to 0..1000 s. The draw has to come before any mouse call,
  // because it is what gives the views their size, and pointer positions mean nothing without it.
  void SetUp() override {
    addRow({{0, 1000}});
    showSeconds(100, 200);
    draw(600, 100);
  }
  // The time at x on the rows.
  uint64_t rowsTime(int x) const {
    const VisibleRange& v = views.range.visible;
    // The rows are 598 pixels wide from x = 1, and adding 299, half of that, rounds to the nearest
    // microsecond. For x = 100 with 100 s visible this is 99 * 100000000 / 598, or 16555184 after
    // the start. The x must be at least 1, since the arithmetic is unsigned.
    return v.start + ((x - 1) * v.width() + 299) / 598;
  }
  // Lays the views out again after the visible range has changed, so that the next press or time
  // lookup works on the current picture.
  void redrawn() { draw(600, 100); }

  // Declared before the mouse, which holds a reference to it: members are built in this order and
  // destroyed in reverse.
  FakeHost host;
  TimeLineInteraction mouse{views, group, host};
};

constexpr int kRowsY = 40;
constexpr int kRulerY = 85;
constexpr int kBarY = 5;

// The pressed time becomes the anchor and both markers start there. Whichever side the pointer
// goes to, the markers stay in order: right of the anchor moves the right marker, left of it moves
// the left one and puts the right one back on the anchor.
TEST_F(TimeLineMouse, ClickAndDragSelectBetweenTheMarkers) {
  mouse.leftButtonDown({100, kRowsY}, kMouseLeft);
  EXPECT_EQ(4, mouse.mode());
  const uint64_t anchor = rowsTime(100);
  EXPECT_EQ(anchor, group.left.value);
  EXPECT_EQ(anchor, group.right.value);
  EXPECT_TRUE(group.markerCalls.back().apply);
  mouse.mouseMove({300, kRowsY}, kMouseLeft);
  EXPECT_EQ(anchor, group.left.value);
  EXPECT_EQ(rowsTime(300), group.right.value);
  EXPECT_FALSE(group.markerCalls.back().apply) << "dragging does not start playback";
  mouse.mouseMove({50, kRowsY}, kMouseLeft);
  EXPECT_EQ(rowsTime(50), group.left.value) << "dragging left of the anchor";
  EXPECT_EQ(anchor, group.right.value);
  mouse.leftButtonUp({50, kRowsY});
  EXPECT_EQ(0, mouse.mode());
  EXPECT_TRUE(group.markerCalls.back().apply) << "the release hands the selection to playback";
}

TEST_F(TimeLineMouse, DraggingPastTheRightEdgeScrollsLaterAndExtendsTheSelection) {
  mouse.leftButtonDown({300, kRowsY}, kMouseLeft);
  const uint64_t anchor = group.left.value;
  // The scroll step grows with the distance past the edge, as distance / 200 of the visible width,
  // but stops at a quarter: 101 pixels would give 50.5 s and move only 25 s.
  mouse.mouseMove({700, kRowsY}, kMouseLeft);  // 101 pixels past the edge: a quarter per tick
  EXPECT_TRUE(host.timer[0]);
  EXPECT_EQ(kBase + 125 * kSecond, views.range.visible.start) << "the immediate tick";
  EXPECT_EQ(anchor, group.left.value);
  EXPECT_EQ(views.range.visible.end, group.right.value);
  mouse.autoscrollTick();
  EXPECT_EQ(kBase + 150 * kSecond, views.range.visible.start);
  EXPECT_EQ(views.range.visible.end, group.right.value);
  // While the timer runs, a move only changes the speed. The range goes from 150 to 155 s by the
  // single tick that follows; a scroll in the move itself would have given 160 s.
  mouse.mouseMove({599 + 10, kRowsY}, kMouseLeft);  // 10 pixels: 10/200 of the width
  mouse.autoscrollTick();
  EXPECT_EQ(kBase + 155 * kSecond, views.range.visible.start);
  mouse.leftButtonUp({609, kRowsY});
  EXPECT_FALSE(host.timer[0]) << "the release stops autoscrolling";
}

// The middle between the markers decides which one moves. It is 130 s at first, and x = 400 lies
// near 167 s, so the right marker goes there. That shifts the middle to about 143 s, and x = 100,
// near 117 s, then moves the left marker.
TEST_F(TimeLineMouse, ShiftClickMovesTheNearerMarker) {
  group.left = JTime(kBase + 120 * kSecond);
  group.right = JTime(kBase + 140 * kSecond);
  const struct {
    const char* what;
    int x;
    bool movesRight;
  } cases[] = {{"right of the middle", 400, true}, {"left of the middle", 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Read before the press, because the second case starts from the markers the first one left.
    const uint64_t left = group.left.value, right = group.right.value;
    mouse.leftButtonDown({c.x, kRowsY}, kMouseLeft | kMouseShift);
    EXPECT_EQ(c.movesRight ? left : rowsTime(c.x), group.left.value);
    EXPECT_EQ(c.movesRight ? rowsTime(c.x) : right, group.right.value);
    mouse.leftButtonUp({c.x, kRowsY});
  }
}

TEST_F(TimeLineMouse, RightClickShowsTheSelection) {
  group.left = JTime(kBase + 150 * kSecond);
  group.right = JTime(kBase + 152 * kSecond);
  mouse.rightButton({10, kRowsY}, kMouseRight);
  EXPECT_EQ(group.left.value, views.range.visible.start);
  EXPECT_EQ(group.right.value, views.range.visible.end);
  // With both markers on one time the selection has no width, so the range falls back to its
  // minimum of 10 ms, 5000 microseconds to each side.
  group.right = group.left;
  mouse.rightButton({10, kRowsY}, kMouseRight);
  EXPECT_EQ(group.left.value - 5000, views.range.visible.start) << "10 ms around a single point";
  EXPECT_EQ(group.left.value + 5000, views.range.visible.end);
  // The 10 ms range grows by the 10 percent zoom factor, from 10000 to 11000 microseconds.
  mouse.rightButton({10, kRowsY}, kMouseRight | kMouseShift);
  EXPECT_EQ(11000u, views.range.visible.width()) << "Shift widens by the zoom factor";
}

TEST_F(TimeLineMouse, PagingScrollsOnlyWhenReleasedInThePageArea) {
  // The visible part spans x 60..120 of the bar.
  mouse.leftButtonDown({20, kBarY}, kMouseLeft);
  EXPECT_EQ(1, mouse.mode());
  EXPECT_TRUE(views.range.leftHighlight);
  // x = 300 is a page area too, but the one on the other side. The highlight belongs to the area
  // that was pressed, so it goes out here and comes back when the pointer returns.
  mouse.mouseMove({300, kBarY}, kMouseLeft);
  EXPECT_FALSE(views.range.leftHighlight) << "the highlight follows the pointer";
  const int redraws = host.redraws;
  mouse.mouseMove({310, kBarY}, kMouseLeft);
  EXPECT_EQ(redraws, host.redraws) << "no repaint without a change";
  mouse.mouseMove({20, kBarY}, kMouseLeft);
  EXPECT_TRUE(views.range.leftHighlight);
  mouse.leftButtonUp({20, kBarY});
  EXPECT_FALSE(views.range.leftHighlight);
  EXPECT_EQ(kBase, views.range.visible.start) << "one width back, stopped at the total start";
  // The visible part now starts at the bar's left end, so the bar has to be laid out again before
  // the next press.
  redrawn();
  mouse.leftButtonDown({500, kBarY}, kMouseLeft);
  EXPECT_EQ(3, mouse.mode());
  // The release is over the rows, outside the pressed page area, which cancels the page.
  mouse.leftButtonUp({500, kRowsY});
  EXPECT_EQ(kBase, views.range.visible.start) << "released elsewhere: no page";
  mouse.leftButtonDown({500, kBarY}, kMouseLeft);
  mouse.leftButtonUp({500, kBarY});
  EXPECT_EQ(kBase + 100 * kSecond, views.range.visible.start);
}

TEST_F(TimeLineMouse, DraggingTheVisiblePartKeepsTheGrabOffset) {
  const int left = views.range.visibleRect().left;
  mouse.leftButtonDown({left + 10, kBarY}, kMouseLeft);
  EXPECT_EQ(2, mouse.mode());
  mouse.mouseMove({left + 10 + 60, kBarY}, kMouseLeft);
  // The press was 10 pixels inside the visible part, so its left edge follows 10 pixels behind the
  // pointer: at left + 70 the range starts at the time of left + 60.
  EXPECT_EQ(views.range.timeAt(left + 60), views.range.visible.start);
  EXPECT_EQ(100 * kSecond, views.range.visible.width());
  // The left edge would land near 968 s, which leaves no room for 100 s, so the range stops at
  // 900..1000 s with its width kept.
  mouse.mouseMove({590, kBarY}, kMouseLeft);
  EXPECT_EQ(kBase + 1000 * kSecond, views.range.visible.end) << "stopped at the total end";
  mouse.leftButtonUp({590, kRowsY});
  EXPECT_EQ(0, mouse.mode());
  EXPECT_EQ(kArrowCursor, mouse.cursor());
}

TEST_F(TimeLineMouse, PanningTheRulerKeepsTheGrabbedTimeUnderThePointer) {
  mouse.leftButtonDown({300, kRulerY}, kMouseLeft);
  EXPECT_EQ(5, mouse.mode());
  EXPECT_EQ(kOpenHandCursor, mouse.cursor());
  const uint64_t grabbed = views.ruler.timeAt(301);
  mouse.mouseMove({301, kRulerY}, kMouseLeft);  // the first move grabs the time under the pointer
  mouse.mouseMove({200, kRulerY}, kMouseLeft);
  EXPECT_GT(views.range.visible.start, kBase + 100 * kSecond) << "dragging left shows later times";
  // The ruler must be drawn with the moved range before timeAt can tell which time now lies at x =
  // 200.
  redrawn();
  // Both times are made signed first, since the drift may be negative and unsigned subtraction
  // would wrap.
  const int64_t drift = static_cast<int64_t>(views.ruler.timeAt(200)) - static_cast<int64_t>(grabbed);
  // One pixel of rounding is allowed: 100 s / 598 + 1 is 167225 microseconds.
  EXPECT_LT(std::llabs(drift), static_cast<int64_t>(views.range.visible.width() / 598 + 1));
  mouse.leftButtonUp({200, kRulerY});
  EXPECT_EQ(7, mouse.mode()) << "released over the ruler";
}

// Widening multiplies by 110/100 and narrowing divides by the same ratio, so one notch each way
// returns to exactly 100 s. A factor of 0 turns the wheel off.
TEST_F(TimeLineMouse, WheelZoomsByTheZoomFactor) {
  mouse.wheel(120);
  EXPECT_EQ(110 * kSecond, views.range.visible.width());
  mouse.wheel(-120);
  EXPECT_EQ(100 * kSecond, views.range.visible.width());
  views.zoomFactor = 0;
  mouse.wheel(120);
  EXPECT_EQ(100 * kSecond, views.range.visible.width());
}

TEST_F(TimeLineMouse, HoverShowsTheHandOnlyWithoutButtons) {
  // A button is held, but no press was reported to the machine, so this is not a pan, nor does it
  // count as hovering.
  mouse.mouseMove({300, kRulerY}, kMouseLeft);
  EXPECT_EQ(0, mouse.mode());
  EXPECT_EQ(kArrowCursor, mouse.cursor());
  mouse.mouseMove({300, kRulerY}, 0);
  EXPECT_EQ(7, mouse.mode());
  EXPECT_EQ(kOpenHandCursor, mouse.cursor());
  mouse.mouseMove({300, kRowsY}, 0);
  EXPECT_EQ(0, mouse.mode());
  EXPECT_EQ(kArrowCursor, mouse.cursor());
}

TEST_F(TimeLineMouse, NothingHappensWithGUIOffOrWithoutRows) {
  host.gui = false;
  mouse.leftButtonDown({100, kRowsY}, kMouseLeft);
  mouse.wheel(120);
  EXPECT_EQ(0, mouse.mode());
  EXPECT_TRUE(group.markerCalls.empty());
  host.gui = true;
  // Removing the rows leaves the visible range alone, so the width checked below is still the 100
  // s from SetUp.
  views.sources.clearRows();
  mouse.leftButtonDown({100, kRowsY}, kMouseLeft);
  EXPECT_TRUE(group.markerCalls.empty());
  EXPECT_EQ(100 * kSecond, views.range.visible.width());
}

// Ninety percent of 100..200 s is 190 s: a position of 185 s does not start following, 191 s does
// unless playback is paused.
TEST_F(TimeLineMouse, PositionTickFollowsForwardPlaybackPastNinetyPercent) {
  group.position = JTime(kBase + 185 * kSecond);
  mouse.positionTick();
  EXPECT_FALSE(views.follow);
  group.position = JTime(kBase + 191 * kSecond);
  group.paused = true;
  mouse.positionTick();
  EXPECT_FALSE(views.follow) << "paused";
  group.paused = false;
  mouse.positionTick();
  EXPECT_TRUE(views.follow);
  const int before = host.redraws;
  draw(600, 100);
  EXPECT_GE(views.range.visible.start, kBase + 102 * kSecond) << "at least 1/50 of the width per paint";
  mouse.leftButtonDown({100, kRowsY}, kMouseLeft);
  EXPECT_FALSE(views.follow) << "a press stops following";
  // With the position call failing, the tick must stop before it asks for a repaint.
  group.positionResult = KV_NO_SOURCES;
  const int redraws = host.redraws;
  mouse.positionTick();
  EXPECT_EQ(redraws, host.redraws) << "a failed position ends the tick";
  EXPECT_GE(redraws, before);
}

}  // namespace
