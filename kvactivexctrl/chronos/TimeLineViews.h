// TimeLineViews.h - the picture of the time-line control: its bands, its four views and the
// settings they share, composed in one off-screen canvas.
//
// From top to bottom the bounds are cut into the overview bar (10 pixels), the upper marker
// band (5), the rows (the rest, at least 60, so the lower bands may reach below a low control),
// the ruler (20) and the lower marker band (5).
//
// Thread safety: the control's thread; `follow` and the marker view's play-position flag are
// single-byte flags that the group's notification thread may clear.
#pragma once

#include <atomic>

#include "controls/ArchiveServerCtrl/internal/ArchiveServerCtrlGroupInterface.h"
#include "kvactivexctrl/chronos/MarkerView.h"
#include "kvactivexctrl/chronos/RangeBar.h"
#include "kvactivexctrl/chronos/SourcesView.h"
#include "kvactivexctrl/chronos/TimeRuler.h"

class TimeLineViews {
 public:
  explicit TimeLineViews(ArchiveServerCtrlGroupInterface* group) { markers.group = group; }

  // The full-width rectangle of bands first..last of `bounds`.
  RECT band(const RECT& bounds, int first, int last) const;
  // Draws the whole control into `canvas` over `bounds`, first scrolling toward the play
  // position while `follow` is set.
  void draw(TimeLineCanvas& canvas, const RECT& bounds);
  // One step of the visible range toward the play position of `group`.
  void followPlayPosition();

  SourcesView sources;
  RangeBar range{sources};
  MarkerView markers;
  TimeRuler ruler;
  COLORREF background = rgbColor(212, 208, 200);
  int zoomFactor = 10;
  std::atomic<bool> follow{false};

 private:
  static constexpr int kBandHeights[5] = {10, 5, 60, 20, 5};  // the rows' 60 is their minimum
};
