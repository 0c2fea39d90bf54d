// ArchiveUnit.cpp - the slice map of a unit: adding, removing, looking up, recorded spans and
// expiry.
#include "kvapi/kvarchiveutils/ArchiveUnit.h"

#include <cinttypes>

#include "kvapi/kvarchiveutils/ArchiveLog.h"
#include "kvapi/kviofilters/FileInfo.h"

namespace {

constexpr const char* kSource = "kvapi/kvarchiveutils/ArchiveUnit";
constexpr const char* kContext = "ArchiveUnit";

// Walks `slices` from the oldest with one cursor on the sorted, merged `keep` list; calls
// `visit` with each slice that overlaps no keep span.
template <class Visit>
void forEachUnkept(const ArchiveUnit::SliceMap& slices, const SpanList& keep, Visit visit) {
  // Both sequences ascend, so the cursor never moves back and one pass is enough. With keep spans
  // 10 to 20 and 50 to 60, the slices 0 to 9 and 40 to 45 are visited and 15 to 30 is skipped. The
  // cursor stays on a keep span until a slice starts after its end, because one keep span may
  // cover several slices.
  size_t cursor = 0;
  for (const auto& [span, slice] : slices) {
    while (cursor < keep.size() && keep[cursor].m_endDate.value < span.m_startDate.value) ++cursor;
    if (cursor < keep.size() && keep[cursor].overlaps(span)) continue;
    visit(span, slice);
  }
}

}  // namespace

ArchiveUnit::ArchiveUnit(const std::string& sourceName, uint32_t frameRate, uint32_t word,
                         const JTime& protectionPeriod, const JTime& secondaryPeriod, uint64_t maxSpace,
                         int32_t fileType)
    : sourceName(sourceName),
      frameRate(frameRate),
      protectionPeriod(protectionPeriod),
      secondaryPeriod(secondaryPeriod),
      maxSpace(maxSpace),
      fileType(fileType),
      word(word) {}

ArchiveUnit::~ArchiveUnit() { clear(); }

// Gives up the unit's reference to the current file. It takes no lock, so callers must hold the
// unit's lock, as addSlice(), clear() and setCurrentFile() do.
void ArchiveUnit::releaseCurrentFile() {
  if (currentFile) currentFile->release();
  currentFile = nullptr;
}

// Takes ownership of `slice`, which may be deleted here in favour of a trimmed copy, so the caller
// must not use it afterwards. A null slice changes nothing, and the current file is then kept as
// well.
void ArchiveUnit::addSlice(Slice* slice, ArchiveProgress*) {
  JAutoLock guard(lock);
  if (!slice) return;
  releaseCurrentFile();
  const TimeSpan span = slice->getSpan();
  const uint64_t start = span.m_startDate.value;
  const uint64_t end = span.m_endDate.value;
  // Each round either stores the slice or deletes one stored slice in its way, so that the new
  // slice is never refused by an overlapping key that remains.
  for (;;) {
    auto found = slices.find(span);
    if (found == slices.end()) {
      slices.emplace(span, slice);
      return;
    }
    bool hasCandidate = false;
    TimeSpan candidate;
    // The stored slice ends exactly where the new one starts, so the new one gives way by one
    // unit: stored 100 to 200 and new 200 to 300 make 201 to 300. The next branch is the mirror
    // case: stored 300 to 400 shortens it to 200 to 299.
    if (found->first.m_endDate.value == start) {
      candidate = TimeSpan(JTime(start + 1), JTime(end));
      hasCandidate = true;
    } else if (found->first.m_startDate.value == end) {
      candidate = TimeSpan(JTime(start), JTime(end - 1));
      hasCandidate = true;
    }
    if (hasCandidate) {
      const auto again = slices.find(candidate);
      if (again == slices.end()) {
        // The map key and the slice's own span have to agree, hence a new Slice. Path and size are
        // read before the original is deleted.
        Slice* trimmed = new Slice(candidate, slice->getPath(), slice->getSize());
        delete slice;
        slices.emplace(candidate, trimmed);
        return;
      }
      // The shortened span still meets another slice. That one is deleted instead, and the next
      // round starts again with the full span.
      found = again;
    }
    delete found->second;
    slices.erase(found);
  }
}

int32_t ArchiveUnit::removeSliceAt(const JTime& t) { return removeSlice(TimeSpan(t, t)); }

// Returns 0 after deleting one slice and -1 when none matches. A span that meets several slices
// removes one of them per call.
int32_t ArchiveUnit::removeSlice(const TimeSpan& span) {
  JAutoLock guard(lock);
  const auto found = slices.find(span);
  if (found == slices.end()) return -1;
  delete found->second;
  slices.erase(found);
  return 0;
}

void ArchiveUnit::clear() {
  JAutoLock guard(lock);
  for (auto& entry : slices) delete entry.second;
  slices.clear();
  releaseCurrentFile();
  folder.clear();
}

// The unit still owns the returned slice, and the lock ends with the call, so the pointer holds
// only until that slice is removed or replaced.
Slice* ArchiveUnit::getSlice(const JTime& t) {
  JAutoLock guard(lock);
  const auto found = slices.find(TimeSpan(t));
  return found == slices.end() ? nullptr : found->second;
}

Slice* ArchiveUnit::getSliceAtOrAfter(const JTime& t) {
  JAutoLock guard(lock);
  const auto found = slices.lower_bound(TimeSpan(t, t));
  return found == slices.end() ? nullptr : found->second;
}

// Includes a slice already running at the start of the span. With slices 0 to 99, 100 to 199 and
// 200 to 299, the span 50 to 200 yields the first two; getSlicesWithin() yields only the second,
// as it wants slices that lie wholly inside.
void ArchiveUnit::getSlicesStartingBefore(const TimeSpan& span, std::vector<Slice*>& out) {
  for (auto it = slices.lower_bound(TimeSpan(span.m_startDate, span.m_startDate));
       it != slices.end() && it->first.m_startDate.value < span.m_endDate.value; ++it)
    out.push_back(it->second);
}

void ArchiveUnit::getSlicesWithin(const TimeSpan& span, std::vector<Slice*>& out) {
  JAutoLock guard(lock);
  for (auto it = slices.lower_bound(TimeSpan(span.m_startDate, span.m_startDate));
       it != slices.end() && it->first.m_endDate.value <= span.m_endDate.value; ++it)
    if (it->first.m_startDate.value >= span.m_startDate.value) out.push_back(it->second);
}

// Appends to `out` without clearing it. Slices are taken in time order, then the current file, and
// neighbours with a small enough gap are joined. Pieces are not clipped to `range`.
void ArchiveUnit::getTimeSpans(const TimeSpan& range, SpanList& out) {
  JAutoLock guard(lock);
  const uint64_t re = range.m_endDate.value;
  if (!slices.empty() && re < slices.begin()->first.m_startDate.value) return;
  // With a frame duration of 40 the gap is 79: a piece starting 79 after the previous end is
  // joined, one starting 80 after it opens a new span.
  const uint64_t gap = 2 * getMaxFrameDuration() - 1;
  auto cursor = slices.lower_bound(TimeSpan(range.m_startDate, range.m_startDate));
  if (cursor != slices.end() && re < cursor->first.m_startDate.value) return;

  bool currentTakesPart = false;
  TimeSpan current;
  if (currentFile) {
    if (const StreamRecord* stream = currentFile->stream(1)) {
      current = TimeSpan(stream->firstTime, stream->lastTime);
      // A first or last time of 0 keeps the current file out of the result.
      currentTakesPart = current.overlaps(range) && current.m_startDate.value != 0 && current.m_endDate.value != 0;
    }
  }
  if (cursor == slices.end() && !currentTakesPart) return;

  bool open = false;
  TimeSpan accumulated;
  // Pieces have to arrive in ascending order, because the distance to the accumulated end is an
  // unsigned subtraction. The current file is therefore taken after the slices.
  for (;;) {
    TimeSpan piece;
    if (cursor != slices.end() && cursor->first.m_startDate.value <= re) {
      piece = cursor->first;
      ++cursor;
    } else if (currentTakesPart) {
      piece = current;
      currentTakesPart = false;
    } else {
      break;
    }
    if (!open) {
      accumulated = piece;
      open = true;
    } else if (piece.m_startDate.value - accumulated.m_endDate.value > gap) {
      out.push_back(accumulated);
      accumulated = piece;
    } else {
      accumulated.m_endDate = piece.m_endDate;
    }
  }
  if (open) out.push_back(accumulated);
}

void ArchiveUnit::getAllTimeSpans(SpanList& out) { getTimeSpans(TimeSpan(), out); }

void ArchiveUnit::getExpiredSlicesByDate(const JTime& now, const JTime& retention, std::vector<Slice>& out,
                                         bool alarmsProtect) {
  JAutoLock guard(lock);
  // Both values switch expiry by date off, and `out` is then left as it was, not cleared.
  if (retention.value == 0 || retention.value == UINT64_MAX) return;
  // Stops the unsigned subtraction from wrapping when the retention exceeds `now`; a limit of 0
  // expires nothing. With now 1000 and retention 300 the limit is 700: a slice ending at 699
  // expires, one ending at 700 stays.
  const uint64_t limit = retention.value < now.value ? now.value - retention.value : 0;
  out.clear();
  SpanList protectedSpans;
  SpanList alarmSpans;
  protectedLog.protectedSpans(protectedSpans);
  if (alarmsProtect) alarmLog.alarmSpans("*", alarmSpans);
  SpanList keep;
  uniteSpanLists(protectedSpans, alarmSpans, keep);
  forEachUnkept(slices, keep, [&](const TimeSpan& span, const Slice* slice) {
    // Hands out copies, so the result stays valid after the lock is released and the slices are
    // removed.
    if (slice && span.m_endDate.value < limit) out.push_back(*slice);
  });
}

void ArchiveUnit::getExpiredSlicesbySpace(std::vector<Slice>& out) {
  JAutoLock guard(lock);
  if (maxSpace == 0) return;
  SpanList protectedSpans;
  protectedLog.protectedSpans(protectedSpans);
  SpanList keep;
  // Uniting with an empty list brings the protected spans into the sorted, merged form that
  // forEachUnkept() needs. Alarm spans play no part here.
  uniteSpanLists(protectedSpans, SpanList(), keep);
  uint64_t total = 0;
  for (const auto& [span, slice] : slices) {
    if (slice) {
      // Protected slices count towards the total although they can never be chosen below.
      total += slice->getSize();
      continue;
    }
    logArchive(11, kSource, __LINE__, kContext, "Null pointer in slice map for timespan [%s,%s]\n",
               span.m_startDate.toString().c_str(), span.m_endDate.toString().c_str());
  }
  std::vector<const Slice*> candidates;
  forEachUnkept(slices, keep, [&](const TimeSpan&, const Slice* slice) {
    if (slice) candidates.push_back(slice);
  });
  for (const Slice* slice : candidates) {
    // Picks the oldest first and stops once the rest fits. With a maximum of 100, a protected
    // slice of 50 and unprotected ones of 40 and 30, the total is 120; taking the 40 brings it to
    // 80 and the 30 stays.
    if (total <= maxSpace) break;
    out.push_back(*slice);
    total -= slice->getSize();
  }
  if (total > maxSpace) {
    logArchive(9, kSource, __LINE__, kContext,
               "getExpiredSlicesbySpace() -\tCould not remove %" PRId64
               " of space in unprotected slices to assure MaxSpace %" PRId64 "\n",
               static_cast<int64_t>(total - maxSpace), static_cast<int64_t>(maxSpace));
  }
}

int32_t ArchiveUnit::getSliceCount() {
  JAutoLock guard(lock);
  return static_cast<int32_t>(slices.size());
}

uint64_t ArchiveUnit::getTotalSize() {
  JAutoLock guard(lock);
  uint64_t total = 0;
  for (const auto& entry : slices)
    if (entry.second) total += entry.second->getSize();
  return total;
}

// Slices are asked first, as they are older than the current file; getEndTime() asks the current
// file first for the same reason. `out` keeps its value when the unit has neither.
void ArchiveUnit::getStartTime(JTime& out) {
  JAutoLock guard(lock);
  if (!slices.empty()) {
    out = slices.begin()->first.m_startDate;
  } else if (currentFile) {
    if (const StreamRecord* stream = currentFile->stream(1)) out = stream->firstTime;
  }
}

void ArchiveUnit::getEndTime(JTime& out) {
  JAutoLock guard(lock);
  if (currentFile) {
    if (const StreamRecord* stream = currentFile->stream(1)) out = stream->lastTime;
  } else if (!slices.empty()) {
    out = slices.rbegin()->first.m_endDate;
  }
}

// Takes over the caller's reference without adding one; the unit releases it when the file is
// replaced, a slice is added or the unit is cleared.
void ArchiveUnit::setCurrentFile(FileInfo* info) {
  JAutoLock guard(lock);
  releaseCurrentFile();
  currentFile = info;
}

void ArchiveUnit::addListedSpan(const TimeSpan& span) {
  JAutoLock guard(lock);
  listedSpans.push_back(span);
}

// Removes only the first equal entry, so a span listed twice needs two calls.
void ArchiveUnit::removeListedSpan(const TimeSpan& span) {
  JAutoLock guard(lock);
  for (auto it = listedSpans.begin(); it != listedSpans.end(); ++it) {
    if (*it == span) {
      listedSpans.erase(it);
      return;
    }
  }
}

// Returns a copy, which the caller can walk without the lock.
std::vector<TimeSpan> ArchiveUnit::getListedSpans() {
  JAutoLock guard(lock);
  return listedSpans;
}

// The period is held both here and in the protected log, so both have to be set together.
void ArchiveUnit::setProtectionPeriod(const JTime& period) {
  protectionPeriod = period;
  protectedLog.setProtectionPeriod(period);
}
