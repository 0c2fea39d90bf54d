// MarkerView.h - the two markers of the selection (triangles above and below the rows, a dotted
// line across them) and the play position (an inverted column of the rows).
//
// A marker is drawn while it lies within one triangle width of the visible range, so a marker
// just outside still shows part of its triangles. The play position shows only while
// `showPlayPosition` is set and it lies in the visible range.
//
// Thread safety: the control's thread; `showPlayPosition` is a single-byte flag that the group's
// notification thread may clear.
#pragma once

#include <atomic>

#include "controls/ArchiveServerCtrl/internal/ArchiveServerCtrlGroupInterface.h"
#include "kvactivexctrl/chronos/TimeLineCanvas.h"
#include "kvactivexctrl/chronos/VisibleRange.h"

class MarkerView {
 public:
  // Draws with the upper triangle band, the rows rectangle and the lower triangle band.
  void draw(TimeLineCanvas& canvas, const RECT& upper, const RECT& rows, const RECT& lower,
            const VisibleRange& visible);

  COLORREF color = rgbColor(255, 255, 0);
  std::atomic<bool> showPlayPosition{false};
  ArchiveServerCtrlGroupInterface* group = nullptr;
};
