// JKVTimeLineSources.cpp - the members that add, remove and read sources and their time spans,
// and the refresh that rebuilds the rows from the group.
#include <algorithm>
#include <memory>
#include <vector>

#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "kvactivexctrl/chronos/JKVTimeLine.h"
#include "kvactivexctrl/chronos/NameText.h"
#include "kvactivexctrl/chronos/SourceInfoThread.h"
#include "kvactivexctrl/chronos/TimeText.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/kernel/pointerkeys.h"

namespace {

// Changes the group's set of sources and answers questions about it. Members that add or remove go
// to the group first and then call refresh, which rebuilds the rows and fits the visible range to
// the new total. The getters don't read those rows but ask the group directly, by source or time
// span id. Names cross the COM border through the UTF-16 helpers, times as UTC text, and returned
// strings are allocated for the caller to free.
BSTR newName(const std::string& name) {
  const std::u16string text = nameToUtf16(name);
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Sets *out to `value`; the members accept a null out pointer.
template <class T>
void give(T* out, T value) {
  if (out != nullptr) *out = value;
}

// *out is the UTC text of the time `read` gives, empty when it fails.
template <class Read>
void giveTime(BSTR* out, Read read) {
  JTime time;
  const bool ok = read(time) == KV_NO_ERROR;
  give(out, newUtcText(ok ? time : JTime()));
}

}  // namespace

void JKVTimeLine::refresh() {
  // Taken before the rows are cleared, since the fitting of the visible range below depends on
  // whether there were rows before.
  const size_t oldRows = views.sources.rows().size();
  views.sources.clearRows();
  const int32_t count = group->getNumberOfSources();
  std::vector<std::unique_ptr<SourceInfoThread>> threads;
  for (int32_t i = 0; i < count; ++i) {
    threads.push_back(std::make_unique<SourceInfoThread>(*group, i));
    // Every thread is started before the first join, so the sources are queried side by side and a
    // slow one doesn't add its time to the others.
    threads.back()->start(0);
  }
  for (auto& thread : threads) {
    // Joining in index order keeps the rows in the group's order, whichever thread finishes first.
    thread->join();
    // A source whose thread produced no row is left out, so there can be fewer rows than sources.
    // Ownership of the row moves to the views.
    if (thread->row) views.sources.addRow(std::move(thread->row), thread->earliest, thread->latest);
    thread.reset();
  }
  const size_t newRows = views.sources.rows().size();
  const TotalRange total = views.sources.totalRange();
  VisibleRange& visible = views.range.visible;
  // The first rows bring the whole total range into view; losing the last row resets the range to
  // 0. In between, the user's zoom is kept as far as it fits.
  if (oldRows == 0 && newRows > 0) {
    visible.set(total.start, total.end, true, total);
  } else if (oldRows > 0 && newRows == 0) {
    visible.set(0, 0, false, total);
  } else if (oldRows > 0 && newRows > 0) {
    // True when the view sticks out of the new total on that side. If neither is true, the visible
    // range stays as it is.
    const bool before = visible.start<total.start, after = visible.end> total.end;
    const uint64_t width = visible.width();
    if (before && after) {
      visible.set(total.start, total.end, true, total);
    } else if (before) {
      // Slides the view right, keeping its width: with a total of 100 to 200, a view of 80 to 120
      // becomes 100 to 140. The minimum cuts a wide one, so 50 to 170 becomes 100 to 200.
      visible.set(total.start, std::min(total.start + width, total.end), false, total);
    } else if (after) {
      // The mirror case: with the same total, 180 to 230 is 50 wide and becomes 150 to 200.
      visible.set(std::max(total.end - width, total.start), total.end, false, total);
    }
  }
  if (gui) redraw();
}

HRESULT JKVTimeLine::GetNumberOfSources(LONG* NumberOfSources) {
  give(NumberOfSources, static_cast<LONG>(group->getNumberOfSources()));
  return S_OK;
}

HRESULT JKVTimeLine::GetSourceId(LONG Source, LONG* Result) {
  // Source is a position in the group's list, counted from 0; the id returned is what the members
  // with a SourceId parameter expect.
  give(Result, static_cast<LONG>(group->getSourceId(Source)));
  return S_OK;
}

HRESULT JKVTimeLine::AddQueryResults(BSTR Host, LONG Port, LONG QueryId, LONG* Error) {
  const auto* results =
      static_cast<const StorageSearchResultSet*>(kvkernel::pointerFromKey(static_cast<DWORD>(QueryId)));
  give(Error, static_cast<LONG>(group->addQueryResults(nameFromUtf16(Host), Port, timeOut, results)));
  refresh();
  return S_OK;
}

HRESULT JKVTimeLine::AddQueryTimeSpan(BSTR Host, LONG Port, BSTR Name, LONG FPS, BSTR Start, BSTR End, LONG* Result) {
  JTime start, end;
  // Returns before the group is touched, and without a refresh, because no source can have
  // changed.
  if (!readUtcText(Start, true, start) || !readUtcText(End, true, end)) {
    give(Result, static_cast<LONG>(KV_INVALID_PARAMETER));
    return S_OK;
  }
  // Remains the reported result if the group throws a JError. The refresh below runs in that case
  // too.
  LONG result = KV_INVALID_PARAMETER;
  try {
    result = group->addQueryTimeSpan(nameFromUtf16(Host), Port, timeOut, nameFromUtf16(Name), FPS, start, end);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  give(Result, result);
  refresh();
  return S_OK;
}

HRESULT JKVTimeLine::RemoveQueryTimeSpan(LONG SourceId, BSTR Start, BSTR End, LONG* Error) {
  JTime start, end;
  if (!readUtcText(Start, true, start) || !readUtcText(End, true, end)) {
    give(Error, static_cast<LONG>(KV_INVALID_PARAMETER));
    return S_OK;
  }
  LONG result = KV_INVALID_PARAMETER;
  try {
    result = group->removeQueryTimeSpan(SourceId, timeOut, start, end);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  give(Error, result);
  refresh();
  return S_OK;
}

HRESULT JKVTimeLine::GetStream(LONG SourceId, LONG* Stream) {
  // The group's result code is ignored here, so 0 is the answer whenever the call doesn't fill in
  // a stream.
  int32_t stream = 0;
  group->getStream(SourceId, stream);
  give(Stream, static_cast<LONG>(stream));
  return S_OK;
}

HRESULT JKVTimeLine::GetHost(LONG SourceId, BSTR* Host) {
  std::string host;
  group->getHost(SourceId, host);
  give(Host, newName(host));
  return S_OK;
}

HRESULT JKVTimeLine::GetPort(LONG SourceId, LONG* Port) {
  give(Port, static_cast<LONG>(group->getPort(SourceId)));
  return S_OK;
}

HRESULT JKVTimeLine::GetName(LONG SourceId, BSTR* Name) {
  std::string name;
  // Drops anything written before the failure, so the caller gets either the full name or an empty
  // one.
  if (group->getName(SourceId, name) != KV_NO_ERROR) name.clear();
  give(Name, newName(name));
  return S_OK;
}

HRESULT JKVTimeLine::GetType(LONG SourceId, LONG* Type) {
  int32_t type = 0;
  const int32_t result = group->getType(SourceId, type);
  // One out value serves for both: the type on success, otherwise the group's error code. GetFPS
  // does the same.
  give(Type, static_cast<LONG>(result == KV_NO_ERROR ? type : result));
  return S_OK;
}

HRESULT JKVTimeLine::GetTypeEx(LONG SourceId, LONG* Type) { return GetType(SourceId, Type); }

HRESULT JKVTimeLine::GetFPS(LONG SourceId, LONG* FPS) {
  int32_t fps = 0;
  const int32_t result = group->getFPS(SourceId, fps);
  give(FPS, static_cast<LONG>(result == KV_NO_ERROR ? fps : result));
  return S_OK;
}

HRESULT JKVTimeLine::GetStart(LONG Id, BSTR* Start) {
  giveTime(Start, [&](JTime& time) { return group->getStart(Id, time); });
  return S_OK;
}

HRESULT JKVTimeLine::GetEnd(LONG Id, BSTR* End) {
  giveTime(End, [&](JTime& time) { return group->getEnd(Id, time); });
  return S_OK;
}

HRESULT JKVTimeLine::GetFirstTimeSpan(LONG SourceId, BSTR Start, BSTR End, LONG* Result) {
  JTime start, end;
  LONG result = KV_INVALID_PARAMETER;
  // The group is asked only if both texts can be read; otherwise the preset KV_INVALID_PARAMETER
  // is returned.
  if (readUtcText(Start, true, start) && readUtcText(End, true, end)) {
    try {
      result = group->getFirstTimeSpan(SourceId, start, end);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      result = KV_INVALID_PARAMETER;
    }
  }
  give(Result, result);
  return S_OK;
}

HRESULT JKVTimeLine::IsProtected(LONG TimeSpanId, LONG* Protected) {
  bool value = false;
  // An error reads as "not protected", so the caller can't tell an unknown time span from an
  // unprotected one. IsHighlighted follows the same rule.
  if (group->isProtected(TimeSpanId, value) != KV_NO_ERROR) value = false;
  give(Protected, static_cast<LONG>(value ? 1 : 0));
  return S_OK;
}

HRESULT JKVTimeLine::IsHighlighted(LONG TimeSpanId, LONG* Highlighted) {
  bool value = false;
  if (group->isHighlighted(TimeSpanId, value) != KV_NO_ERROR) value = false;
  give(Highlighted, static_cast<LONG>(value ? 1 : 0));
  return S_OK;
}

HRESULT JKVTimeLine::GetNumberOfAlarms(LONG TimeSpanId, LONG* NumberOfAlarms) {
  // If the group doesn't fill in a count, the caller sees -1 and can tell that from a time span
  // with 0 alarms.
  int32_t count = -1;
  group->getNumberOfAlarms(TimeSpanId, count);
  give(NumberOfAlarms, static_cast<LONG>(count));
  return S_OK;
}

HRESULT JKVTimeLine::GetAlarmName(LONG TimeSpanId, LONG AlarmNumber, BSTR* AlarmName) {
  std::string name;
  if (group->getAlarmName(TimeSpanId, AlarmNumber, name) != KV_NO_ERROR) name.clear();
  give(AlarmName, newName(name));
  return S_OK;
}

HRESULT JKVTimeLine::GetNextTimeSpan(LONG TimeSpanId, LONG* Error) {
  give(Error, static_cast<LONG>(group->getNextTimeSpan(TimeSpanId)));
  return S_OK;
}

HRESULT JKVTimeLine::GetMinStart(BSTR* MinStart) {
  // A failure in the group comes back as empty text, since there is no separate error value.
  giveTime(MinStart, [&](JTime& time) { return group->getMinStart(time); });
  return S_OK;
}

HRESULT JKVTimeLine::GetMaxEnd(BSTR* MaxEnd) {
  giveTime(MaxEnd, [&](JTime& time) { return group->getMaxEnd(time); });
  return S_OK;
}

HRESULT JKVTimeLine::SetTimeOut(LONG TimeOut) {
  // Only stored here; it is handed to the group with each later call that adds or removes, Clear
  // included. Until it is set, 2000 applies.
  timeOut = TimeOut;
  return S_OK;
}

HRESULT JKVTimeLine::Refresh() {
  refresh();
  return S_OK;
}

// Removes whichever source is first until none is left or a removal fails: after each success the
// next one takes index 0. Two default times stand in for a span. The rows are rebuilt once at the
// end, so clearing three sources costs three removals but a single refresh.
HRESULT JKVTimeLine::Clear() {
  // A source the group refuses to remove would otherwise keep the loop going for ever.
  while (group->getNumberOfSources() > 0 &&
         group->removeQueryTimeSpan(group->getSourceId(0), timeOut, JTime(), JTime()) == KV_NO_ERROR) {
  }
  refresh();
  return S_OK;
}
