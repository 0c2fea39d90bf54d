// MarkerView.cpp - marker triangles, marker lines and the play position.
#include "kvactivexctrl/chronos/MarkerView.h"

#include <algorithm>

#include "kvactivexctrl/chronos/TimeMapping.h"

namespace {

// Upper and lower triangles at x pointing right (`direction` 1) or left (-1).
void drawTriangles(TimeLineCanvas& canvas, int x, int direction, const RECT& upper, const RECT& lower, COLORREF color) {
  // Bottom edges are exclusive, so the last row of a band is bottom - 1 and a triangle as wide as
  // its band reaches size - 1 pixels from x.
  const int upperSize = upper.bottom - upper.top, lowerSize = lower.bottom - lower.top;
  // An empty band gets no triangle. For a band from y 0 to 10 with x 100 and direction 1 the
  // corners are (100, 0), (100, 9) and (109, 0).
  if (upperSize > 0)
    canvas.triangle({x, upper.top}, {x, upper.bottom - 1}, {x + direction * (upperSize - 1), upper.top}, color);
  if (lowerSize > 0)
    canvas.triangle({x, lower.top}, {x, lower.bottom - 1}, {x + direction * (lowerSize - 1), lower.bottom - 1}, color);
}

}  // namespace

void MarkerView::draw(TimeLineCanvas& canvas, const RECT& upper, const RECT& rows, const RECT& lower,
                      const VisibleRange& visible) {
  if (visible.start == visible.end || group == nullptr) return;
  const int width = rows.right - rows.left;
  const int size = std::max(upper.bottom - upper.top, lower.bottom - lower.top);
  // Converts the triangle size from pixels to time: 10 pixels of a 500-pixel row showing 1,000,000
  // microseconds give 20,000. Rows without width give 0 instead of a division by zero.
  const uint64_t margin = width > 0 ? visible.width() * static_cast<uint64_t>(size) / static_cast<uint64_t>(width) : 0;
  const TimeAxis axis = {visible.start, visible.end, rows.left, rows.right};
  const auto near = [&](uint64_t t) {
    // The times are unsigned, so a start smaller than the margin is tested first; subtracting
    // would wrap to a huge number and hide the marker.
    return (visible.start < margin || t >= visible.start - margin) && t <= visible.end + margin;
  };
  const struct {
    uint64_t time;
    int direction;
  } markers[] = {{group->getLeftMarker().value, 1}, {group->getRightMarker().value, -1}};
  for (const auto& marker : markers) {
    if (!near(marker.time)) continue;
    const int x = axis.rowsX(marker.time);
    drawTriangles(canvas, x, marker.direction, upper, lower, color);
    canvas.line({x, rows.top}, {x, rows.bottom}, color, 1, true);
  }
  if (!showPlayPosition) return;
  const uint64_t position = group->getCurrentPosition().value;
  if (position < visible.start || position >= visible.end) return;
  const int x = axis.rowsX(position);
  // Comes after the marker lines, so a marker dot in the same column is inverted too.
  canvas.invert({x, rows.top, x + 1, rows.bottom});
}
