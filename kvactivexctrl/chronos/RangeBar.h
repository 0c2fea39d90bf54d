// RangeBar.h - the overview bar: the whole range of the sources with the visible part marked,
// and the visible range itself.
//
// The bar shows the total range of the sources view; the visible part is filled in the visible
// colour over the invisible colour, and the page areas left and right of it are inverted while
// their highlight flag is set.
//
// Thread safety: the control's thread only.
#pragma once

#include "kvactivexctrl/chronos/SourcesView.h"
#include "kvactivexctrl/chronos/TimeLineCanvas.h"
#include "kvactivexctrl/chronos/VisibleRange.h"

class RangeBar {
 public:
  explicit RangeBar(const SourcesView& sources) : sources(sources) {}

  TotalRange totalRange() const { return sources.totalRange(); }

  // Draws the bar into `rect`; keeps `rect` and the visible part for hit tests.
  void draw(TimeLineCanvas& canvas, const RECT& rect);
  bool hitVisible(POINT point) const;
  bool hitLeft(POINT point) const;
  bool hitRight(POINT point) const;
  const RECT& visibleRect() const { return visiblePart; }
  // The time at x on the bar (the centre of the pixel).
  uint64_t timeAt(int32_t x) const;

  VisibleRange visible;
  COLORREF invisibleColor = 0;
  COLORREF visibleColor = rgbColor(50, 200, 50);
  bool leftHighlight = false;
  bool rightHighlight = false;

 private:
  const SourcesView& sources;
  RECT bar = {};
  RECT visiblePart = {};
};
