// SourceInfoThread.cpp - one source read into a row.
#include "kvactivexctrl/chronos/SourceInfoThread.h"

#include <algorithm>
#include <cstdio>

#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"

std::string sourceLabel(const std::string& name, int32_t type, int32_t fps) {
  if (type != 1) return name;
  std::string label = name + " @ " + std::to_string(fps / 100);
  if (fps % 100 != 0) {
    char fraction[8];
    // Two padded digits keep the leading zero: a rate of 1203 leaves 3, which must read ".03" and
    // not ".3".
    std::snprintf(fraction, sizeof fraction, ".%02d", fps % 100);
    label += fraction;
  }
  return label + " FPS";
}

void SourceInfoThread::run() {
  const int32_t id = group.getSourceId(index);
  std::string name;
  int32_t type = 0;
  if (group.getName(id, name) != KV_NO_ERROR || group.getType(id, type) != KV_NO_ERROR) return;
  int32_t fps = 0;
  // The result is not checked, so an unreadable rate does not cost the source its row.
  if (type == 1) group.getFPS(id, fps);
  const int32_t span = group.getFirstTimeSpan(id, JTime(), JTime());
  if (span <= 0) return;
  // Made only once a first span is known; until then `row` stays null, which tells the reader of
  // the thread there is nothing to add.
  row = std::make_unique<SourceRow>();
  row->displayName = sourceLabel(name, type, fps);
  readSpans(span);
}

void SourceInfoThread::readSpans(int32_t span) {
  // The span id stays the same and getNextTimeSpan moves it on, so the first span is read before
  // the first advance.
  for (int32_t next = KV_NO_ERROR; next != KV_NO_MORE_TIME_SPANS; next = group.getNextTimeSpan(span)) {
    if (next < 0) return;
    auto item = std::make_unique<SpanItem>();
    JTime start, end;
    int32_t alarms = 0;
    if (group.getStart(span, start) < 0 || group.getEnd(span, end) < 0 ||
        group.isProtected(span, item->isProtected) < 0 || group.isHighlighted(span, item->highlighted) < 0 ||
        group.getNumberOfAlarms(span, alarms) < 0)
      return;
    for (int32_t k = 0; k < alarms; ++k) {
      std::string alarm;
      if (group.getAlarmName(span, k, alarm) < 0) return;
      item->alarmNames.push_back(alarm);
    }
    item->start = start.value;
    item->end = end.value;
    // Reached only when every call for this span succeeded, so a half-read span neither enters the
    // row nor widens the limits.
    earliest = std::min(earliest, start.value);
    latest = std::max(latest, end.value);
    row->spans.push_back(std::move(item));
  }
}
