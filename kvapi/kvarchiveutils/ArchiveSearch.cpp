// ArchiveSearch.cpp - answering a storage query over the archive units of a slice index.
#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "kvapi/kvarchiveutils/SliceIndex.h"
#include "kvapi/kvarchiveutils/StorageQuery.h"
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"
#include "kvapi/kvutils/core/Wildcard.h"

namespace {

// Holds the index's lock for the scope.
class IndexLock {
 public:
  explicit IndexLock(SliceIndex& index) : index(index) { index.lock(); }
  ~IndexLock() { index.unlock(); }
  // A copy would unlock the index a second time when destroyed.
  IndexLock(const IndexLock&) = delete;
  IndexLock& operator=(const IndexLock&) = delete;

 private:
  SliceIndex& index;
};

}  // namespace

// The caller owns the returned set, which is empty rather than null when nothing matches. The
// index stays locked until return, since the loop uses its units throughout.
StorageSearchResultSet* StorageQuery::execute(SliceIndex& index) const {
  auto* results = new StorageSearchResultSet();
  IndexLock guard(index);
  const SpanList searched{span};
  for (const auto& [sourceName, byRate] : index.getAllUnits()) {
    if (!wildcardMatch(SourceName, sourceName)) continue;
    for (const auto& [rate, unit] : byRate) {
      if (Type != 0 && Type != unit->getFileType()) continue;
      if (static_cast<int64_t>(rate) < MinFPS || static_cast<int64_t>(rate) > MaxFPS) continue;
      SpanList spans;
      // The spans may reach beyond the query: a recording from 100 to 500 comes back whole for a
      // query of 200 to 300, and the last intersection below clips it.
      unit->getTimeSpans(TimeSpan(span), spans);
      SpanList narrowed;
      if (RequireProtected) {
        SpanList protectedSpans;
        unit->getProtectedLog().protectedSpans(protectedSpans);
        intersectSpanLists(spans, protectedSpans, narrowed);
        // The narrowed list becomes the input of the next step, so with both conditions set a
        // moment must be protected and also lie in a matching alarm.
        spans.swap(narrowed);
        narrowed.clear();
      }
      if (RequireAlarm) {
        SpanList alarmSpans;
        unit->getAlarmLog().alarmSpans(AlarmName, alarmSpans);
        intersectSpanLists(spans, alarmSpans, narrowed);
        spans.swap(narrowed);
        narrowed.clear();
      }
      intersectSpanLists(spans, searched, narrowed);
      joinTouchingSpans(narrowed);
      for (const TimeSpan& found : narrowed)
        results->push_back(new StorageSearchItem(found, sourceName, static_cast<int32_t>(rate), unit->getFileType()));
    }
  }
  return results;
}
