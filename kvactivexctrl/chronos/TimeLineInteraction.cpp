// TimeLineInteraction.cpp - the mouse handlers and timers.
#include "kvactivexctrl/chronos/TimeLineInteraction.h"

#include <algorithm>

#include "kvactivexctrl/chronos/TimeMapping.h"

bool TimeLineInteraction::active() const { return host.guiOn() && !views.sources.rows().empty(); }

void TimeLineInteraction::showHand() {
  if (shownCursor == kOpenHandCursor) return;
  // A negative value means nothing is remembered, so the cursor from before the hand is kept until
  // restoreDefaultCursor clears it.
  if (rememberedCursor < 0) rememberedCursor = shownCursor;
  shownCursor = kOpenHandCursor;
}

void TimeLineInteraction::restoreDefaultCursor() {
  shownCursor = rememberedCursor < 0 ? kArrowCursor : rememberedCursor;
  rememberedCursor = -1;
}

uint64_t TimeLineInteraction::autoscrollStep(int distance) const {
  // Each pixel beyond the edge adds 1/200 of the visible width per tick, up to 50 pixels: 10
  // pixels scroll 5 percent, 50 or more a quarter.
  return views.range.visible.width() * static_cast<uint64_t>(std::min(distance, 50)) / 200;
}

uint64_t TimeLineInteraction::rowsTime(int32_t x) const {
  const RECT& rows = views.sources.rowsRect();
  return TimeAxis{views.range.visible.start, views.range.visible.end, rows.left, rows.right}.rowsTime(x);
}

void TimeLineInteraction::startTimer(int id, bool immediate) {
  // With the timer already running, mouse moves only change the amount and direction, which the
  // next tick picks up.
  if (timers[id]) return;
  if (immediate) id == 0 ? autoscrollTick() : positionTick();
  timers[id] = true;
  host.setWindowTimer(id, true);
}

void TimeLineInteraction::stopTimer(int id) {
  if (!timers[id]) return;
  timers[id] = false;
  host.setWindowTimer(id, false);
}

// The press selects the mode that mouseMove and leftButtonUp act on: 1 and 3 page left and right,
// 2 drags the visible part, 4 selects in the rows, 5 pans the ruler. Modes 0, 6 and 7 belong to a
// free mouse: idle, over the visible part, over the ruler.
void TimeLineInteraction::leftButtonDown(POINT p, WPARAM flags) {
  if (!active()) return;
  if (views.range.hitVisible(p)) {
    mouseMode = 2;
    // Keeps the grabbed spot under the pointer: grabbed 12 pixels in, a pointer at x 112 puts the
    // left edge at 100.
    grabOffset = p.x - views.range.visibleRect().left;
  } else if (views.sources.hit(p)) {
    mouseMode = 4;
    const JTime t{rowsTime(p.x)};
    // A plain press puts both markers at t and anchors the drag there. With shift the nearer
    // marker moves and the other becomes the anchor: for markers at 100 and 200, a press at 170
    // moves the right one and anchors at 100.
    if ((flags & kMouseShift) == 0) {
      anchor = t.value;
      group.setMarkers(t, t, true);
    } else {
      const JTime left = group.getLeftMarker(), right = group.getRightMarker();
      const uint64_t middle = (left.value + right.value) >> 1;
      if (t.value > middle) {
        anchor = left.value;
        group.setRightMarker(t, true);
      } else {
        group.setLeftMarker(t, true);
        anchor = right.value;
      }
    }
    host.redraw();
  } else if (views.ruler.hit(p)) {
    if (mouseMode == 0) showHand();
    // Only arms the pan; the first move that changes x records the time and width it starts from.
    panRestart = true;
    mouseMode = 5;
  } else {
    pressRangeArrow(p);
  }
  views.follow = false;
  lastX = p.x;
}

// Windows sends this message in place of the second press of a quick pair, so fast clicking keeps
// paging.
void TimeLineInteraction::leftButtonDoubleClick(POINT p) {
  if (!active()) return;
  pressRangeArrow(p);
  views.follow = false;
  lastX = p.x;
}

// Only highlights the area; the paging itself waits for leftButtonUp.
void TimeLineInteraction::pressRangeArrow(POINT p) {
  if (views.range.hitLeft(p)) {
    mouseMode = 1;
    views.range.leftHighlight = true;
  } else if (views.range.hitRight(p)) {
    mouseMode = 3;
    views.range.rightHighlight = true;
  } else {
    return;
  }
  host.redraw();
}

void TimeLineInteraction::leftButtonUp(POINT p) {
  if (!active()) return;
  VisibleRange& visible = views.range.visible;
  switch (mouseMode) {
    case 1:
      mouseMode = 0;
      views.range.leftHighlight = false;
      // Pages by one visible width only when released over the same area, so sliding off before
      // the release cancels it.
      if (views.range.hitLeft(p)) visible.scrollBy(-static_cast<int64_t>(visible.width()), views.range.totalRange());
      host.redraw();
      break;
    case 3:
      mouseMode = 0;
      views.range.rightHighlight = false;
      if (views.range.hitRight(p)) visible.scrollBy(static_cast<int64_t>(visible.width()), views.range.totalRange());
      host.redraw();
      break;
    case 2:
      // Released over the visible part, the mouse goes on hovering with the hand; elsewhere the
      // earlier cursor returns.
      if (views.range.hitVisible(p)) {
        mouseMode = 6;
      } else {
        mouseMode = 0;
        restoreDefaultCursor();
      }
      break;
    case 5:
      if (views.ruler.hit(p)) {
        mouseMode = 7;
      } else {
        mouseMode = 0;
        restoreDefaultCursor();
      }
      break;
    case 6:
    case 7: break;
    default: mouseMode = 0;
  }
  stopTimer(0);
  // Sets the unchanged markers once more with true as the last argument, where the moves of a drag
  // pass false.
  group.setMarkers(group.getLeftMarker(), group.getRightMarker(), true);
}

void TimeLineInteraction::mouseMove(POINT p, WPARAM flags) {
  if (!host.guiOn()) return;
  if (views.sources.rows().empty()) {
    if (flags == 0 && shownCursor != kArrowCursor) restoreDefaultCursor();
    return;
  }
  VisibleRange& visible = views.range.visible;
  const TotalRange total = views.range.totalRange();
  switch (mouseMode) {
    case 0:
      // Hovering starts only with no button or modifier key down, so a drag begun elsewhere does
      // not turn into it.
      if (flags != 0) return;
      if (views.range.hitVisible(p)) {
        mouseMode = 6;
        showHand();
      } else if (views.ruler.hit(p)) {
        mouseMode = 7;
        showHand();
      } else if (shownCursor != kArrowCursor) {
        restoreDefaultCursor();
      }
      return;
    case 1:
    case 3: {
      // Redrawn only on a change: the move posted after each paint would otherwise repaint for ever.
      bool& highlight = mouseMode == 1 ? views.range.leftHighlight : views.range.rightHighlight;
      const bool inside = mouseMode == 1 ? views.range.hitLeft(p) : views.range.hitRight(p);
      if (inside == highlight) return;
      highlight = inside;
      host.redraw();
      return;
    }
    case 2:
      // Moves with the same x do nothing, which also keeps the moves posted after a paint from
      // causing another one.
      if (p.x == lastX) return;
      visible.moveStartTo(views.range.timeAt(p.x - grabOffset), total);
      lastX = p.x;
      host.redraw();
      return;
    case 4: {
      if (p.x == lastX) return;
      const RECT& rows = views.sources.rowsRect();
      uint64_t t = 0;
      if (p.x < rows.left) {
        autoscrollAmount = autoscrollStep(rows.left - p.x);
        selectingWhileScrolling = true;
        towardEarlier = true;
        // The first tick runs at once; later ones keep scrolling while the mouse rests outside the
        // rows.
        startTimer(0, true);
      } else if (p.x < rows.right) {
        t = rowsTime(p.x);
        stopTimer(0);
        selectingWhileScrolling = false;
      } else {
        autoscrollAmount = autoscrollStep(p.x - rows.right);
        selectingWhileScrolling = true;
        towardEarlier = false;
        startTimer(0, true);
      }
      if (!selectingWhileScrolling) {
        // The drag may cross the anchor: with the anchor at 150 and t at 120 the markers become
        // 120 and 150. During autoscroll the tick sets them instead.
        group.setMarkers(JTime(std::min(anchor, t)), JTime(std::max(anchor, t)), false);
        host.redraw();
      }
      lastX = p.x;
      return;
    }
    case 5: {
      if (p.x == lastX) return;
      const RECT& ruler = views.ruler.rulerRect();
      // Taken again after each autoscroll tick too, since scrolling changes which time lies under
      // the pointer.
      if (panRestart) {
        panStartTime = views.ruler.timeAt(p.x);
        panStartWidth = visible.width();
        panRestart = false;
      }
      if (p.x < ruler.left) {
        autoscrollAmount = autoscrollStep(ruler.left - p.x);
        selectingWhileScrolling = false;
        // The opposite of selecting: the ruler is pulled along, so leaving it on the left brings
        // in later times.
        towardEarlier = false;
        startTimer(0, true);
      } else if (p.x >= ruler.right) {
        autoscrollAmount = autoscrollStep(p.x - ruler.right);
        selectingWhileScrolling = false;
        towardEarlier = true;
        startTimer(0, true);
      } else {
        stopTimer(0);
        const int64_t width = ruler.right - ruler.left;
        if (width != 0) {
          // The time between the ruler's left edge and the pointer. Subtracting it keeps the
          // grabbed time under the pointer: time 5,000 held at x 100 of a 500-pixel ruler showing
          // 1,000 gives a start of 4,800. The 128-bit product cannot overflow.
          const int64_t shift = static_cast<int64_t>(static_cast<__int128>(p.x - ruler.left) *
                                                     static_cast<__int128>(panStartWidth) / width);
          visible.moveStartTo(static_cast<uint64_t>(static_cast<int64_t>(panStartTime) - shift), total);
        }
        host.redraw();
      }
      lastX = p.x;
      return;
    }
    case 6:
    case 7:
      if (!views.range.hitVisible(p) && !views.ruler.hit(p)) {
        mouseMode = 0;
        restoreDefaultCursor();
      } else {
        showHand();
      }
      return;
    default: return;
  }
}

void TimeLineInteraction::rightButton(POINT, WPARAM flags) {
  if (!active()) return;
  // With shift the button zooms by the configured factor; without it the range between the markers
  // becomes the visible one.
  if ((flags & kMouseShift) != 0) {
    views.range.visible.zoom(views.zoomFactor, views.range.totalRange());
  } else {
    views.range.visible.set(group.getLeftMarker().value, group.getRightMarker().value, true, views.range.totalRange());
  }
  host.redraw();
}

void TimeLineInteraction::wheel(int delta) {
  if (!active()) return;
  // One wheel notch is 120, so half a notch with a factor of 20 zooms by 10; turning the other way
  // gives a negative percentage.
  const int32_t percent = static_cast<int32_t>(delta / 120.0 * views.zoomFactor);
  views.range.visible.zoom(percent, views.range.totalRange());
  host.redraw();
}

void TimeLineInteraction::autoscrollTick() {
  if (!host.guiOn()) return;
  VisibleRange& visible = views.range.visible;
  const int64_t amount = static_cast<int64_t>(autoscrollAmount);
  // Scrolls before the markers are set, because the selection follows the new edge of the visible
  // range.
  visible.scrollBy(towardEarlier ? -amount : amount, views.range.totalRange());
  host.redraw();
  if (selectingWhileScrolling) {
    if (towardEarlier) {
      group.setMarkers(JTime(visible.start), JTime(anchor), false);
    } else {
      group.setMarkers(JTime(anchor), JTime(visible.end), false);
    }
  }
  panRestart = true;
}

void TimeLineInteraction::positionTick() {
  if (!host.guiOn()) return;
  JTime position;
  int32_t numerator = 0, denominator = 1;
  // If either call fails, the tick ends without a redraw and `follow` keeps its value.
  if (group.getPosition(position) != 0 || group.getPlayRate(numerator, denominator) != 0) return;
  bool paused = true;
  const bool answered = group.isPaused(paused) == 0;
  const VisibleRange& visible = views.range.visible;
  const uint64_t p = position.value;
  // Following starts only when the group reports playing, no drag or press is under way and the
  // position is strictly inside the visible range.
  if (answered && !paused && (mouseMode == 0 || mouseMode == 6 || mouseMode == 7) && visible.start < p &&
      p < visible.end) {
    const uint64_t w = visible.width();
    // Starts following in the last tenth when playing forward and the first tenth when playing
    // backward: for 1000 to 2000, from 1900 on or up to 1100.
    if ((numerator < 0 && p <= visible.start + w / 10) || (numerator >= 0 && p >= visible.start + 9 * w / 10))
      views.follow = true;
  }
  host.redraw();
}
