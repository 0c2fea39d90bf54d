// TimeLineInteraction.h - the time line's mouse machine and its two 100 ms timers: paging and
// dragging on the overview bar, selecting between the markers on the rows, panning on the ruler,
// zooming with the wheel and the right button, autoscrolling while a drag is outside its area,
// and following the play position.
//
// Modes: 0 idle, 1 paging left, 2 dragging the visible part, 3 paging right, 4 selecting, 5
// panning, 6 over the visible part, 7 over the ruler. Timer 0 autoscrolls, timer 1 ticks the
// play position. The open hand shows over the visible part and the ruler (modes 6 and 7 and
// while dragging there), the arrow elsewhere; the cursor in use before the hand is remembered
// and given back.
//
// Thread safety: the control's window thread only.
#pragma once

#include <cstdint>

#include "kvactivexctrl/chronos/TimeLineViews.h"

// What the machine asks of the control that owns it. The window layer has no mouse capture; a
// press inside the window already receives every later message of its drag.
class TimeLineInteractionHost {
 public:
  virtual bool guiOn() const = 0;
  virtual void redraw() = 0;
  // Starts or stops the window timer `id` (period 100 ms).
  virtual void setWindowTimer(int id, bool run) = 0;

 protected:
  ~TimeLineInteractionHost() = default;
};

// Mouse and key flags of the messages.
inline constexpr WPARAM kMouseLeft = 1;
inline constexpr WPARAM kMouseRight = 2;
inline constexpr WPARAM kMouseShift = 4;
inline constexpr WPARAM kMouseControl = 8;
inline constexpr WPARAM kMouseMiddle = 16;

inline constexpr int kArrowCursor = 0;
inline constexpr int kOpenHandCursor = 201;

class TimeLineInteraction {
 public:
  TimeLineInteraction(TimeLineViews& views, ArchiveServerCtrlGroupInterface& group, TimeLineInteractionHost& host)
      : views(views), group(group), host(host) {}

  void leftButtonDown(POINT point, WPARAM flags);
  void leftButtonDoubleClick(POINT point);
  void leftButtonUp(POINT point);
  void mouseMove(POINT point, WPARAM flags);
  void rightButton(POINT point, WPARAM flags);
  void wheel(int delta);
  // Timer 0.
  void autoscrollTick();
  // Timer 1, and the tick that the playback members run.
  void positionTick();

  // Starts a timer (running its tick once first with `immediate`) unless it runs; stops one.
  void startTimer(int id, bool immediate);
  void stopTimer(int id);
  bool timerRunning(int id) const { return timers[id]; }

  int mode() const { return mouseMode; }
  int cursor() const { return shownCursor; }
  // Shows the arrow again, giving back the remembered cursor.
  void restoreDefaultCursor();

 private:
  bool active() const;
  // On the range's left or right arrow: starts scrolling that way (modes 1 and 3), highlighted.
  void pressRangeArrow(POINT p);
  void showHand();
  uint64_t autoscrollStep(int distance) const;
  uint64_t rowsTime(int32_t x) const;

  TimeLineViews& views;
  ArchiveServerCtrlGroupInterface& group;
  TimeLineInteractionHost& host;

  int mouseMode = 0;
  int32_t lastX = 0;
  int32_t grabOffset = 0;
  uint64_t panStartTime = 0;
  uint64_t panStartWidth = 0;
  uint64_t anchor = 0;
  uint64_t autoscrollAmount = 0;
  bool towardEarlier = false;
  bool selectingWhileScrolling = false;
  bool panRestart = false;
  bool timers[2] = {false, false};
  int shownCursor = kArrowCursor;
  int rememberedCursor = -1;  // -1: none
};
