// RangeBar.cpp - the overview bar's drawing and hit tests.
#include "kvactivexctrl/chronos/RangeBar.h"

#include "kvactivexctrl/chronos/TimeMapping.h"

namespace {

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void RangeBar::draw(TimeLineCanvas& canvas, const RECT& rect) {
  bar = rect;
  // Cleared before the early return below, so a paint without a visible part leaves no area from
  // an earlier paint that a press could hit.
  visiblePart = {};
  canvas.fill(rect, invisibleColor);
  const TotalRange total = totalRange();
  // An empty total range (no rows) has its start after its end and shows no visible part.
  if (visible.start == visible.end || total.start >= total.end) return;
  const TimeAxis axis = {total.start, total.end, rect.left, rect.right};
  const int x1 = axis.truncatedX(visible.start);
  int x2 = axis.truncatedX(visible.end);
  // A visible range thinner than a pixel still gets one column, 40 to 41 for instance, and so
  // stays visible and can be grabbed.
  if (x2 == x1) x2 = x1 + 1;
  visiblePart = {x1, rect.top, x2, rect.bottom};
  canvas.fill(visiblePart, visibleColor);
  if (leftHighlight) canvas.invert({rect.left, rect.top, x1, rect.bottom});
  if (rightHighlight) canvas.invert({x2, rect.top, rect.right, rect.bottom});
}

bool RangeBar::hitVisible(POINT p) const { return inside(visiblePart, p); }
bool RangeBar::hitLeft(POINT p) const {
  return visiblePart.right > visiblePart.left && inside({bar.left, bar.top, visiblePart.left, bar.bottom}, p);
}
bool RangeBar::hitRight(POINT p) const {
  // An empty visible part has its right edge at 0; without the first test the area would run from
  // there to the end of the bar.
  return visiblePart.right > visiblePart.left && inside({visiblePart.right, bar.top, bar.right, bar.bottom}, p);
}

uint64_t RangeBar::timeAt(int32_t x) const {
  // Uses the current total range with the rectangle of the last paint.
  const TotalRange total = totalRange();
  return TimeAxis{total.start, total.end, bar.left, bar.right}.centreTime(x);
}
