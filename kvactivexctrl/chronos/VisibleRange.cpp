// VisibleRange.cpp - clamping, zooming and scrolling of the visible range.
#include "kvactivexctrl/chronos/VisibleRange.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int64_t kMinimumWidth = 10000;  // 10 ms

}  // namespace

void VisibleRange::set(uint64_t newStart, uint64_t newEnd, bool clamp, const TotalRange& total) {
  // On this path the times are stored untouched, even when the start lies after the end.
  if (!clamp || !total.rows) {
    start = newStart;
    end = newEnd;
    return;
  }
  if (newStart > newEnd) std::swap(newStart, newEnd);
  // Signed values let the subtractions below go under zero without wrapping round.
  const int64_t ts = static_cast<int64_t>(total.start), te = static_cast<int64_t>(total.end);
  int64_t s = static_cast<int64_t>(newStart), e = static_cast<int64_t>(newEnd);
  const int64_t w = std::max(e - s, kMinimumWidth);
  if (s < ts) {
    s = ts;
    // If less than 10 ms would remain, the end moves along and keeps the requested width. With a
    // total of 100 to 200 s, a request for 40 to 70 s becomes 100 to 130 s.
    if (e < ts + kMinimumWidth) e = std::min(ts + w, te);
  }
  if (e > te) {
    e = te;
    // The mirror case at the other end: 230 to 260 s becomes 170 to 200 s.
    if (s > te - kMinimumWidth) s = std::max(te - w, ts);
  }
  // Reached with a short request inside the total range, or when the total range is itself under
  // 10 ms. A 4 ms request grows by 3 ms on each side.
  if (e - s < kMinimumWidth) {
    const int64_t centre = (s + e) >> 1;
    s = centre - kMinimumWidth / 2;
    e = centre + kMinimumWidth / 2;
  }
  start = static_cast<uint64_t>(s);
  end = static_cast<uint64_t>(e);
}

void VisibleRange::zoom(int32_t percent, const TotalRange& total) {
  if (!total.rows) return;
  const int64_t w = static_cast<int64_t>(width());
  // Narrowing divides by the factor that widening multiplies with, so -50 undoes +50 apart from
  // rounding: 300 becomes 450, then 450 * 100 / 150 = 300. The divisor is at least 100, and 0
  // percent keeps the width.
  int64_t newWidth = percent < 1 ? w * 100 / (100 - int64_t{percent}) : (int64_t{percent} + 100) * w / 100;
  newWidth = std::max(newWidth, kMinimumWidth);
  const int64_t centre = (static_cast<int64_t>(start) + static_cast<int64_t>(end)) >> 1;
  int64_t s = centre - newWidth / 2, e = centre + newWidth / 2;
  // Only the side that crosses the limit is cut, so near an end of the total range the centre
  // shifts.
  s = std::max(s, static_cast<int64_t>(total.start));
  e = std::min(e, static_cast<int64_t>(total.end));
  start = static_cast<uint64_t>(s);
  end = static_cast<uint64_t>(e);
}

void VisibleRange::scrollBy(int64_t delta, const TotalRange& total) {
  if (!total.rows) return;
  const int64_t w = static_cast<int64_t>(width());
  const int64_t ts = static_cast<int64_t>(total.start), te = static_cast<int64_t>(total.end);
  int64_t s = static_cast<int64_t>(start) + delta, e = static_cast<int64_t>(end) + delta;
  if (s < ts) {
    s = ts;
    // The other edge is derived from the stopped one, which keeps the width; clamping both edges
    // separately would shrink the view.
    e = ts + w;
  } else if (e > te) {
    s = te - w;
    e = te;
  }
  start = static_cast<uint64_t>(s);
  end = static_cast<uint64_t>(e);
}

void VisibleRange::moveStartTo(uint64_t time, const TotalRange& total) {
  if (!total.rows) return;
  // The width is taken before `start` is overwritten, because it is computed from both members.
  const int64_t w = static_cast<int64_t>(width());
  const int64_t ts = static_cast<int64_t>(total.start), te = static_cast<int64_t>(total.end);
  int64_t s = static_cast<int64_t>(time);
  if (s < ts) {
    s = ts;
  } else if (s + w > te) {
    s = te - w;
  }
  start = static_cast<uint64_t>(s);
  end = static_cast<uint64_t>(s + w);
}
