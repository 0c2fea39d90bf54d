// SpanLists.cpp - union, intersection, joining and splitting of sorted span lists.
#include "kvapi/kvarchiveutils/SpanLists.h"

#include <cinttypes>
#include <cstdio>

// Each list operation is a single forward pass that relies on its inputs being sorted. Union and
// intersection advance one cursor per list, joining compacts its list in place, and splitting
// flattens the cutting list into bounds and walks them once. The results are appended without
// clearing `out`, which must be a different vector from the inputs because it grows while they are
// still being read. The two print functions only read their list.
void uniteSpanLists(const SpanList& a, const SpanList& b, SpanList& out) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    TimeSpan current =
        (i < a.size() && (j >= b.size() || a[i].m_startDate.value <= b[j].m_startDate.value)) ? a[i++] : b[j++];
    // Both heads are retested after each merge, because a span taken from one list can extend the
    // end far enough to reach the next span of the other. With a = [0,10],[18,30] and b = [8,20],
    // the end grows from 10 to 20 to 30 and one span [0,30] results.
    for (;;) {
      if (i < a.size() && a[i].m_startDate.value <= current.m_endDate.value) {
        if (a[i].m_endDate.value > current.m_endDate.value) current.m_endDate = a[i].m_endDate;
        ++i;
      } else if (j < b.size() && b[j].m_startDate.value <= current.m_endDate.value) {
        if (b[j].m_endDate.value > current.m_endDate.value) current.m_endDate = b[j].m_endDate;
        ++j;
      } else {
        break;
      }
    }
    out.push_back(current);
  }
}

void intersectSpanLists(const SpanList& a, const SpanList& b, SpanList& out) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const uint64_t as = a[i].m_startDate.value, ae = a[i].m_endDate.value;
    const uint64_t bs = b[j].m_startDate.value, be = b[j].m_endDate.value;
    if (as < be && bs < ae) {
      const uint64_t start = as > bs ? as : bs;
      uint64_t end;
      // Only the span that ends first is used up; the other may still meet the next span. So
      // [0,100] against [10,20],[30,40] gives both short spans.
      if (ae < be) {
        end = ae;
        ++i;
      } else if (be < ae) {
        end = be;
        ++j;
      } else {
        end = ae;
        ++i;
        ++j;
      }
      out.emplace_back(JTime(start), JTime(end));
    } else if (as < bs) {
      ++i;
    } else {
      ++j;
    }
  }
}

void joinTouchingSpans(SpanList& list) {
  if (list.empty()) return;
  size_t written = 0;
  TimeSpan current = list[0];
  for (size_t k = 1; k < list.size(); ++k) {
    if (list[k].m_startDate.value == current.m_endDate.value) {
      current.m_endDate = list[k].m_endDate;
    } else {
      // `written` stays below k, so compacting in place never overwrites a span that has not been
      // read.
      list[written++] = current;
      current = list[k];
    }
  }
  list[written++] = current;
  list.resize(written);
}

void splitTimeSpans(const SpanList& a, const SpanList& b, uint64_t gap, SpanList& out) {
  std::vector<uint64_t> bounds;
  bounds.reserve(2 * b.size());
  for (const TimeSpan& span : b) {
    bounds.push_back(span.m_startDate.value);
    bounds.push_back(span.m_endDate.value);
  }
  // The index is not reset between spans of `a`, so `a` must be ascending too.
  size_t index = 0;
  for (const TimeSpan& span : a) {
    uint64_t cur = span.m_startDate.value;
    const uint64_t end = span.m_endDate.value;
    for (;;) {
      while (index < bounds.size() && bounds[index] <= cur) ++index;
      if (index >= bounds.size() || bounds[index] >= end) break;
      const uint64_t x = bounds[index];
      // Even entries are starts and odd ones ends. With gap 1, [0,100] cut by [20,30] gives
      // [0,19], [20,30] and finally [31,100].
      if (index % 2 == 0) {
        // The times are unsigned, so a start smaller than the gap is clamped to 0 instead of
        // wrapping round.
        out.emplace_back(JTime(cur), JTime(x < gap ? 0 : x - gap));
        cur = x;
      } else {
        out.emplace_back(JTime(cur), JTime(x));
        cur = x + gap;
      }
      ++index;
    }
    out.emplace_back(JTime(cur), JTime(end));
  }
}

void printSpanList(const SpanList& list) {
  for (const TimeSpan& span : list)
    std::printf("%" PRIu64 "-%" PRIu64 " ", span.m_startDate.value, span.m_endDate.value);
  std::printf("\n");
}

void printSpanListText(const SpanList& list) {
  for (const TimeSpan& span : list)
    std::printf("%s - %s\n", span.m_startDate.toString().c_str(), span.m_endDate.toString().c_str());
}
