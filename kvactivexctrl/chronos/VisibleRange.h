// VisibleRange.h - the part of the time line that is shown, and the operations that move it
// inside the total range of the sources.
//
// Times are microseconds since 1601 UTC, compared unsigned. The total range is [start, end] of
// the source rows; `rows` is false when there is no row, in which case setting stores the times
// as given and the moving operations change nothing (the total range is then empty).
//
// Thread safety: a value owned by one thread.
#pragma once

#include <cstdint>

struct TotalRange {
  uint64_t start = UINT64_MAX;
  uint64_t end = 0;
  bool rows = false;
};

struct VisibleRange {
  uint64_t start = 0;
  uint64_t end = 0;

  uint64_t width() const { return end - start; }

  // Stores [start, end]; with `clamp` and rows, orders the two, fits them into the total range and
  // keeps at least 10 ms, centred on the middle when shorter.
  void set(uint64_t newStart, uint64_t newEnd, bool clamp, const TotalRange& total);
  // Widens (percent > 0) or narrows (percent < 0) the width around the centre, at least 10 ms,
  // each side cut at the total range on its own.
  void zoom(int32_t percent, const TotalRange& total);
  // Moves the range by `delta` microseconds, stopping at either end of the total range.
  void scrollBy(int64_t delta, const TotalRange& total);
  // Moves the start to `time`, keeping the width, stopping at either end of the total range.
  void moveStartTo(uint64_t time, const TotalRange& total);
};
