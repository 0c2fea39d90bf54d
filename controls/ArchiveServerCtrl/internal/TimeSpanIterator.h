// TimeSpanIterator.h - one walk over a copy of the span map that a source returned.
//
// The iterator owns its copy, so it stays valid after its source is removed. It stands on the
// first entry when made and moves one entry on per advance until it stands past the last.
//
// Thread safety: none; the group's span lock guards every use.
#pragma once

#include "controls/ArchiveServerCtrl/internal/TimeSpanType.h"

class TimeSpanIterator {
 public:
  explicit TimeSpanIterator(const TimeSpanMap& spans);
  TimeSpanIterator(const TimeSpanIterator&) = delete;
  TimeSpanIterator& operator=(const TimeSpanIterator&) = delete;

  bool atEnd() const { return position == spans.end(); }
  // The span and attributes at the position. REQUIRES: !atEnd().
  const TimeSpan& currentSpan() const { return position->first; }
  const TimeSpanType& currentAttributes() const { return position->second; }
  // One entry on; nothing past the end.
  void advance();

 private:
  TimeSpanMap spans;
  TimeSpanMap::const_iterator position;
};
