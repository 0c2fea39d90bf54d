// TimeLineViews.cpp - band layout, the whole-control drawing and the follow scroll.
#include "kvactivexctrl/chronos/TimeLineViews.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr COLORREF kFrameShadow = rgbColor(64, 64, 64);
constexpr COLORREF kFrameLight = rgbColor(255, 255, 255);

// A sunken frame: grey up the left edge and along the top, white down the right and along the
// bottom.
void drawSunkenFrame(TimeLineCanvas& canvas, const RECT& r) {
  canvas.line({r.left, r.bottom - 1}, {r.left, r.top}, kFrameShadow, 1, false);
  canvas.line({r.left, r.top}, {r.right - 1, r.top}, kFrameShadow, 1, false);
  canvas.line({r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, kFrameLight, 1, false);
  canvas.line({r.right - 1, r.bottom - 1}, {r.left - 1, r.bottom - 1}, kFrameLight, 1, false);
}

// Zero gives 1, not 0. A play rate of zero therefore agrees in direction with a positive distance,
// but its size of 0 never beats the width step.
int64_t sign(int64_t value) { return value < 0 ? -1 : 1; }

}  // namespace

RECT TimeLineViews::band(const RECT& bounds, int first, int last) const {
  int heights[5];
  std::copy(std::begin(kBandHeights), std::end(kBandHeights), heights);
  // 40 is the sum of the four fixed bands (10 + 5 + 20 + 5). A height of 300 gives rows of 260; a
  // height of 80 gives the minimum of 60, so the bands end 20 pixels below the bounds.
  heights[2] = std::max<int>(bounds.bottom - bounds.top - 40, kBandHeights[2]);
  int top = bounds.top;
  for (int i = 0; i < first; ++i) top += heights[i];
  int bottom = bounds.top;
  for (int i = 0; i <= last; ++i) bottom += heights[i];
  return {bounds.left, top, bounds.right, bottom};
}

void TimeLineViews::followPlayPosition() {
  ArchiveServerCtrlGroupInterface* const group = markers.group;
  VisibleRange& visible = range.visible;
  const int64_t centre = static_cast<int64_t>((visible.start + visible.end) / 2);
  const int64_t d = static_cast<int64_t>(group->getCurrentPosition().value) - centre;
  int32_t numerator = 0, denominator = 1;
  int64_t rateStep = 0;
  // If the rate can't be read or has a zero denominator, the step stays 0 and the width step is
  // used. Normal speed, 1/1, gives 2000000 / 10 = 200000 microseconds. Widening the numerator
  // first keeps the product from overflowing 32 bits.
  if (group->getPlayRate(numerator, denominator) == 0 && denominator != 0)
    rateStep = int64_t{numerator} * 2000000 / denominator / 10;
  const int64_t widthStep = sign(d) * static_cast<int64_t>(visible.width() / 50);
  int64_t s = widthStep;
  // The larger step wins, provided the rate points toward the play position. At rate 1/1 a 60 s
  // view moves by its width step of 1.2 s, while a 5 s view, whose width step is only 0.1 s, moves
  // by 0.2 s.
  if (sign(rateStep) == sign(d) && std::llabs(rateStep) > std::llabs(widthStep)) s = rateStep;
  // For a non-zero distance, a step longer than the distance is cut to it, so the centre lands on
  // the play position and does not swing past it.
  if (d != 0 && (sign(s) != sign(d) || std::llabs(s) > std::llabs(d))) s = d;
  visible.scrollBy(s, range.totalRange());
}

void TimeLineViews::draw(TimeLineCanvas& canvas, const RECT& bounds) {
  canvas.fill(bounds, background);
  // The scroll has to come before the views are drawn, because all four must show the same visible
  // range.
  if (follow) followPlayPosition();
  const RECT bar = band(bounds, 0, 0);
  range.draw(canvas, {bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1});
  const RECT rowsBand = band(bounds, 2, 2);
  const RECT rows = {rowsBand.left + 1, rowsBand.top + 1, rowsBand.right - 1, rowsBand.bottom};
  sources.draw(canvas, rows, range.visible);
  const RECT rulerBand = band(bounds, 3, 3);
  ruler.draw(canvas, {rulerBand.left + 1, rulerBand.top, rulerBand.right - 1, rulerBand.bottom - 1}, range.visible);
  // Drawn after the rows and given their rectangle too, so that the markers lie on top of the
  // sources.
  markers.draw(canvas, band(bounds, 1, 1), rows, band(bounds, 4, 4), range.visible);
  // The frames fill the one-pixel margins left free above. Rows and ruler share one frame, which
  // is why neither leaves a margin where they meet.
  drawSunkenFrame(canvas, bar);
  drawSunkenFrame(canvas, band(bounds, 2, 3));
}
