// TimeRuler.cpp - ticks and labels.
#include "kvactivexctrl/chronos/TimeRuler.h"

#include <algorithm>

#include "kvactivexctrl/chronos/NameText.h"
#include "kvactivexctrl/chronos/TimeMapping.h"
#include "kvactivexctrl/chronos/TimeMask.h"

namespace {

// The first multiple of `step` that is not below `time`.
uint64_t firstMultiple(uint64_t time, uint64_t step) { return (time + step - 1) / step * step; }

}  // namespace

bool TimeRuler::hit(POINT p) const {
  return p.x >= ruler.left && p.x < ruler.right && p.y >= ruler.top && p.y < ruler.bottom;
}

uint64_t TimeRuler::timeAt(int32_t x) const {
  // Both members come from the last draw. Before the first one the rectangle has no width, and the
  // answer is 0.
  return TimeAxis{shown.start, shown.end, ruler.left, ruler.right}.centreTime(x);
}

SIZE TimeRuler::labelSize() const {
  SIZE size = {0, 0};
  // Digits can differ in width in a proportional font, so each pass fills every field with one
  // repeated digit: 3333, 33 and 333 for k = 3. Only the measure counts, so these need not be real
  // dates.
  for (int k = 0; k <= 9; ++k) {
    const std::string text = formatMaskFields(labelMask(), {1111 * k, 11 * k, 11 * k, 11 * k, 11 * k, 11 * k, 111 * k});
    size.cx = std::max(size.cx, static_cast<LONG>(font.textWidth(nameToUtf16(text))));
    size.cy = std::max(size.cy, static_cast<LONG>(font.height));
  }
  return size;
}

bool TimeRuler::stepFor(uint64_t span, int width, RulerStep& step) const {
  if (width <= 0) return false;
  // The time covered by one label plus a gap of 5 pixels. A 60 s span on 600 pixels with labels
  // 115 wide needs 60 * 120 / 600 = 12 s. The product is formed in 128 bits because a long span
  // times the label width can exceed 64.
  const unsigned __int128 needed =
      static_cast<unsigned __int128>(span) * static_cast<uint64_t>(labelSize().cx + 5) / static_cast<uint64_t>(width);
  // The limit is tested first, since the cast would otherwise cut a huge value down to a small
  // step.
  return needed <= UINT64_MAX && pickRulerStep(static_cast<uint64_t>(needed), step);
}

void TimeRuler::draw(TimeLineCanvas& canvas, const RECT& rect, const VisibleRange& visible) {
  // Stored before the early returns, so hit tests and timeAt work even when only the background is
  // drawn.
  ruler = rect;
  shown = visible;
  canvas.fill(rect, background);
  if (visible.start == visible.end) return;
  const int width = rect.right - rect.left;
  RulerStep step;
  if (!stepFor(visible.width(), width, step)) return;
  const SIZE label = labelSize();
  const int labelLine = rect.bottom - label.cy;
  const int tickHeight = labelLine - rect.top;
  // A font as high as the ruler leaves no room for ticks above the labels, so nothing more is
  // drawn.
  if (tickHeight <= 0) return;
  canvas.line({rect.left, rect.top}, {rect.right, rect.top}, ticsColor, 1, false);
  const TimeAxis axis = {visible.start, visible.end, rect.left, rect.right};
  // The equality test in the loop relies on step.major being a whole multiple of step.minor.
  // Otherwise the loop could step over nextMajor, and no later tick would match it.
  uint64_t nextMajor = firstMultiple(visible.start, step.major);
  for (uint64_t t = firstMultiple(visible.start, step.minor); t <= visible.end; t += step.minor) {
    const int x = axis.truncatedX(t);
    if (t == nextMajor) {
      if (rect.left - label.cx < x && x < rect.right + label.cx)
        canvas.centredText(x, labelLine, nameToUtf16(formatTimeMask(labelMask(), t)), font, textColor);
      nextMajor += step.major;
      canvas.line({x, rect.top}, {x, rect.top + tickHeight - 1}, ticsColor, 2, false);
    } else {
      canvas.line({x, rect.top}, {x, rect.top + tickHeight / 2 + 1}, ticsColor, 1, false);
    }
  }
}
