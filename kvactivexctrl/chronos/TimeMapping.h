// TimeMapping.h - the mappings between window x coordinates and times on the rows, the ruler
// and the overview bar.
//
// `from` and `to` are the times at the left and right edge of the pixel range [left, right).
// Products are formed in 128 bits, so no width of the time line can overflow them. Every
// mapping answers 0 for a zero-width pixel range (and the left edge for an empty time range).
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

struct TimeAxis {
  uint64_t from;
  uint64_t to;
  int32_t left;
  int32_t right;

  // Rows: the x of `time`, rounded to the nearest pixel.
  int32_t rowsX(uint64_t time) const;
  // Rows: the time at x, rounded to the nearest microsecond.
  uint64_t rowsTime(int32_t x) const;
  // Ruler and overview bar: the time at the centre of pixel x.
  uint64_t centreTime(int32_t x) const;
  // Ruler ticks and the overview bar: the x of `time`, truncated.
  int32_t truncatedX(uint64_t time) const;
};
