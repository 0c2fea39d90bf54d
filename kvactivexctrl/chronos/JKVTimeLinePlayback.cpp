// JKVTimeLinePlayback.cpp - the members that steer playback, the markers, the visible range,
// the GUI settings and the time zone.
#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "controls/ArchiveServerCtrl/internal/TimeZone.h"
#include "kvactivexctrl/chronos/GUIParams.h"
#include "kvactivexctrl/chronos/JKVTimeLine.h"
#include "kvactivexctrl/chronos/TimeText.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Translates calls from the container into calls on the group, the views and the time zone
// functions. Outcomes travel in the out parameter, as the HRESULT is S_OK even after a failure;
// setters without such a parameter log bad input instead. Time texts are parsed before anything is
// changed, so an unreadable one leaves markers, position and visible range alone. Playback members
// also steer the interaction: Play starts timer 1, Pause stops it, and Pause, Step and Seek run
// one position tick themselves.
constexpr int kWarningLevel = 9;

// T is deduced from both arguments, so their types must match exactly; that is why callers cast
// results to LONG.
template <class T>
void give(T* out, T value) {
  if (out != nullptr) *out = value;
}

}  // namespace

HRESULT JKVTimeLine::SetGUIParams(BSTR Parameters, LONG* Error) {
  try {
    // Writes straight into views; a JError skips the redraw below and is reported as
    // KV_INVALID_PARAMETER.
    applyGUIParams(textOf(Parameters), views);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    give(Error, static_cast<LONG>(KV_INVALID_PARAMETER));
    return S_OK;
  }
  redraw();
  give(Error, static_cast<LONG>(KV_NO_ERROR));
  return S_OK;
}

HRESULT JKVTimeLine::Play(LONG Resume, LONG* Error) {
  give(Error, static_cast<LONG>(group->play(Resume != 0)));
  // markerReached clears this flag at the end of a run that doesn't loop, so it has to be set anew
  // with each Play.
  views.markers.showPlayPosition = true;
  interaction->startTimer(1, true);
  return S_OK;
}

HRESULT JKVTimeLine::Pause(LONG* Error) {
  give(Error, static_cast<LONG>(group->pause()));
  interaction->stopTimer(1);
  // The timer is stopped and gives no further tick, so one is run by hand to bring the view up to
  // the place where playback halted.
  interaction->positionTick();
  return S_OK;
}

HRESULT JKVTimeLine::IsPaused(LONG* Paused) {
  // The group's result code is not looked at: if the call leaves the variable alone, the answer is
  // 1, paused.
  bool paused = true;
  group->isPaused(paused);
  give(Paused, static_cast<LONG>(paused ? 1 : 0));
  return S_OK;
}

HRESULT JKVTimeLine::Step(LONG* Error) {
  give(Error, static_cast<LONG>(group->step()));
  // Timer 1 is normally off while stepping, so the new position needs its own tick.
  interaction->positionTick();
  return S_OK;
}

HRESULT JKVTimeLine::Seek(BSTR Position, LONG* Error) {
  JTime position;
  // Stands as the answer when the text can't be read; the group is then not called, though the
  // tick below still runs.
  LONG result = KV_INVALID_PARAMETER;
  if (readUtcText(Position, false, position)) {
    try {
      result = group->seek(position);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      result = KV_INVALID_PARAMETER;
    }
  }
  give(Error, result);
  interaction->positionTick();
  return S_OK;
}

HRESULT JKVTimeLine::SetPlayRate(LONG Numerator, LONG Denominator, LONG* Error) {
  // A numerator of zero is refused as well: playback is halted with Pause, not with a rate of 0.
  if (Numerator == 0 || Denominator == 0) {
    give(Error, static_cast<LONG>(KV_INVALID_PARAMETER));
    return S_OK;
  }
  // Moves the sign to the numerator so the group gets a positive denominator: 1/-2 becomes -1/2,
  // and -1/-2 becomes 1/2.
  if (Denominator < 0) {
    Numerator = -Numerator;
    Denominator = -Denominator;
  }
  give(Error, static_cast<LONG>(group->setPlayRate(Numerator, Denominator)));
  return S_OK;
}

HRESULT JKVTimeLine::SetLatency(LONG Latency, LONG* Error) {
  give(Error, static_cast<LONG>(group->setLatency(Latency)));
  return S_OK;
}

// The text is newly allocated and belongs to the caller, as COM requires of an out BSTR; the same
// holds for the other text getters.
HRESULT JKVTimeLine::GetLeftMarker(BSTR* LeftMarker) {
  give(LeftMarker, newUtcText(group->getLeftMarker()));
  return S_OK;
}

HRESULT JKVTimeLine::SetLeftMarker(BSTR LeftMarker) {
  JTime time;
  // There is no out value to carry an error, so bad text is visible in the log only and the old
  // marker stays.
  if (!readUtcText(LeftMarker, false, time)) {
    logf(kWarningLevel, "JKVTimeLine::SetLeftMarker(%s): bad time format", textOf(LeftMarker).c_str());
    return S_OK;
  }
  try {
    group->setLeftMarker(time, true);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  return S_OK;
}

HRESULT JKVTimeLine::GetRightMarker(BSTR* RightMarker) {
  give(RightMarker, newUtcText(group->getRightMarker()));
  return S_OK;
}

HRESULT JKVTimeLine::SetRightMarker(BSTR RightMarker) {
  JTime time;
  if (!readUtcText(RightMarker, false, time)) {
    logf(kWarningLevel, "JKVTimeLine::SetRightMarker(%s): bad time format", textOf(RightMarker).c_str());
    return S_OK;
  }
  try {
    group->setRightMarker(time, true);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  return S_OK;
}

HRESULT JKVTimeLine::GetCurrentPosition(BSTR* CurrentPosition) {
  give(CurrentPosition, newUtcText(group->getCurrentPosition()));
  return S_OK;
}

HRESULT JKVTimeLine::GetVisibleRangeLeft(BSTR* VisibleRangeLeft) {
  give(VisibleRangeLeft, newUtcText(JTime(views.range.visible.start)));
  return S_OK;
}

HRESULT JKVTimeLine::GetVisibleRangeRight(BSTR* VisibleRangeRight) {
  give(VisibleRangeRight, newUtcText(JTime(views.range.visible.end)));
  return S_OK;
}

HRESULT JKVTimeLine::SetVisibleRange(BSTR Start, BSTR End) {
  JTime start, end;
  // Both ends must be readable, otherwise neither is applied.
  if (!readUtcText(Start, false, start) || !readUtcText(End, false, end)) {
    logf(kWarningLevel, "JKVTimeLine::SetVisibleRange(%s, %s): bad time format", textOf(Start).c_str(),
         textOf(End).c_str());
    return S_OK;
  }
  views.range.visible.set(start.value, end.value, true, views.range.totalRange());
  return S_OK;
}

HRESULT JKVTimeLine::get_SyncPlayback(LONG* pVal) {
  give(pVal, static_cast<LONG>(group->getSyncPlayback() ? 1 : 0));
  return S_OK;
}

HRESULT JKVTimeLine::put_SyncPlayback(LONG newVal) {
  group->setSyncPlayback(newVal != 0);
  return S_OK;
}

HRESULT JKVTimeLine::get_LoopPlayback(LONG* pVal) {
  give(pVal, static_cast<LONG>(group->getLoopPlayback() ? 1 : 0));
  return S_OK;
}

HRESULT JKVTimeLine::put_LoopPlayback(LONG newVal) {
  group->setLoopPlayback(newVal != 0);
  return S_OK;
}

HRESULT JKVTimeLine::Zoom(LONG ZoomFactor) {
  const TotalRange total = views.range.totalRange();
  // Zero is a special case that shows the whole total range. Other factors are passed on with the
  // sign reversed, so 2 reaches VisibleRange::zoom as -2.
  if (ZoomFactor == 0) {
    views.range.visible.set(total.start, total.end, true, total);
  } else {
    views.range.visible.zoom(-ZoomFactor, total);
  }
  redraw();
  return S_OK;
}

HRESULT JKVTimeLine::get_TimeZone(BSTR* pVal) {
  // getTimeZone takes no argument, so the answer is not tied to this control, while put_TimeZone
  // goes through the control's own zones object.
  give(pVal, newText(getTimeZone()));
  return S_OK;
}

HRESULT JKVTimeLine::put_TimeZone(BSTR newVal) {
  try {
    // The constructor also comes through here with "Etc/UTC". A zone that can't be set is logged,
    // and the caller still gets S_OK.
    zones.setZone(textOf(newVal), nullptr);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  return S_OK;
}

HRESULT JKVTimeLine::UtcToLocal(BSTR UtcTime, BSTR* LocalTime) {
  JTime time;
  std::string text;
  // Unreadable input leaves text empty, and that empty text is the caller's only sign of failure;
  // LocalToUtc behaves the same way.
  if (readUtcText(UtcTime, false, time)) toLocalText(time, text);
  give(LocalTime, newText(text));
  return S_OK;
}

HRESULT JKVTimeLine::LocalToUtc(BSTR LocalTime, BSTR* UtcTime) {
  JTime time;
  std::string text;
  if (JTime::parseLocal(textOf(LocalTime), time)) JTime::toUTCString(time, text);
  give(UtcTime, newText(text));
  return S_OK;
}
