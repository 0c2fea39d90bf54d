/*
 * Walks a private copy of a span map from first entry to end.
 */
#include "controls/ArchiveServerCtrl/internal/TimeSpanIterator.h"

// `spans` is declared before `position`, so the copy exists when begin() is taken from it.
TimeSpanIterator::TimeSpanIterator(const TimeSpanMap& source) : spans(source), position(spans.begin()) {}

void TimeSpanIterator::advance() {
  if (position != spans.end()) ++position;
}
