// TimeSpan.h - an interval of the time line between two JTime values, both ends included.
//
// A span travels as "m_startDate" and "m_endDate" (64-bit integers holding the raw counts, so
// the largest time reads as -1). The ordering puts a before b only when a ends strictly before
// b starts: spans that overlap or share an instant are equivalent, which lets an ordered map
// keyed by span find the entry that overlaps a span looked up; equality is that overlap too.
//
// Thread safety: a value owned by one thread.
#pragma once

#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/jtime/JTime.h"

class TimeSpan : public JRPCObject {
 public:
  // [0, largest]: the whole time line.
  TimeSpan();
  TimeSpan(const TimeSpan& other);
  TimeSpan(const JTime& start, const JTime& end);
  // [t, t + 1].
  explicit TimeSpan(const JTime& t);
  TimeSpan& operator=(const TimeSpan& other);
  ~TimeSpan() override;

  void serialise(JRPCSerialisation& s) const override;
  // Both variables required; JRPCMissingParameterError or JRPCTypeMismatchError otherwise.
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  // start <= other.end and end >= other.start.
  bool overlaps(const TimeSpan& other) const;
  // End before other's start.
  bool operator<(const TimeSpan& other) const { return m_endDate.value < other.m_startDate.value; }
  // Overlap (see the header comment).
  bool operator==(const TimeSpan& other) const { return overlaps(other); }

  JTime m_startDate;
  JTime m_endDate;
};
