// SpanLists.h - the algebra on ordered lists of time spans: union, intersection, joining and
// splitting.
//
// Every input list is sorted by start. Union merges spans that overlap or share an instant;
// intersection keeps only strict overlaps, so spans that only share an end instant do not meet.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kvarchiveutils/TimeSpan.h"

using SpanList = std::vector<TimeSpan>;

// The parts of [start, end] that the cut [cutStart, cutEnd] leaves (bounds inclusive), each
// handed to piece(from, to): none when the cut covers it, else one or two. REQUIRES the two
// overlap.
template <typename Piece>
void piecesOutside(uint64_t start, uint64_t end, uint64_t cutStart, uint64_t cutEnd, Piece piece) {
  if (cutStart < start && cutEnd <= end) {
    if (cutEnd < end) piece(cutEnd + 1, end);
  } else if (start <= cutStart && cutStart <= end && cutEnd > end) {
    if (cutStart > start) piece(start, cutStart - 1);
  } else if (start <= cutStart && cutEnd <= end) {
    if (cutStart > start) piece(start, cutStart - 1);
    if (cutEnd < end) piece(cutEnd + 1, end);
  }
}

// The merged union of `a` and `b`, appended to `out`.
void uniteSpanLists(const SpanList& a, const SpanList& b, SpanList& out);
// The pairwise strict intersection of `a` and `b`, appended to `out`.
void intersectSpanLists(const SpanList& a, const SpanList& b, SpanList& out);
// Merges, in place, neighbours of which the later starts exactly where the earlier ends.
void joinTouchingSpans(SpanList& list);
// Cuts every span of `a` at the bounds of `b` (non-overlapping, ascending): an inner span [x, y]
// of b inside [s, e] gives [s, x - gap], [x, y], [y + gap, e]. Pieces are appended to `out`.
void splitTimeSpans(const SpanList& a, const SpanList& b, uint64_t gap, SpanList& out);
// "%I64u-%I64u " per span, then "\n", to the standard output.
void printSpanList(const SpanList& list);
// "<start> - <end>\n" per span in the UTC text form, to the standard output.
void printSpanListText(const SpanList& list);
