// TimeRuler.h - the time ruler under the rows: a base line, minor and major ticks at the step
// that fits the labels, and a local date-time label under every major tick.
//
// Labels are the date mask, a blank and the time mask, written in the local time of the zone in
// use (TimeMask.h). A ruler whose labels need a step above 5000 days shows only its background.
//
// Thread safety: the control's thread only.
#pragma once

#include <string>

#include "kvactivexctrl/chronos/RulerSteps.h"
#include "kvactivexctrl/chronos/TimeLineCanvas.h"
#include "kvactivexctrl/chronos/VisibleRange.h"

class TimeRuler {
 public:
  // Draws into `rect` for the visible range; keeps both for hit tests and mappings.
  void draw(TimeLineCanvas& canvas, const RECT& rect, const VisibleRange& visible);
  bool hit(POINT point) const;
  const RECT& rulerRect() const { return ruler; }
  // The time at the centre of pixel x for the range of the last paint.
  uint64_t timeAt(int32_t x) const;
  // The width and height of the widest label the masks can give with the ruler font.
  SIZE labelSize() const;
  // The step for a visible width of `span` microseconds on `width` pixels; false when none fits.
  bool stepFor(uint64_t span, int width, RulerStep& step) const;

  COLORREF background = rgbColor(81, 81, 81);
  COLORREF ticsColor = rgbColor(255, 255, 255);
  COLORREF textColor = rgbColor(255, 255, 255);
  std::string dateMask = "%d/%mo/%y";
  std::string timeMask = "%h:%mi:%s";
  GlyphFont font{12, "Arial"};

 private:
  std::string labelMask() const { return dateMask + " " + timeMask; }

  RECT ruler = {};
  VisibleRange shown;
};
