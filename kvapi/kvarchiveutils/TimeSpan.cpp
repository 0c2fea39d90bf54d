// TimeSpan.cpp - the span value and its wire form.
#include "kvapi/kvarchiveutils/TimeSpan.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

// Holds the two bounds of a time interval and moves them over the wire as signed 64-bit integers,
// with casts that keep every bit. No constructor checks that the start comes before the end.
TimeSpan::TimeSpan() : JRPCObject("TimeSpan"), m_startDate(0), m_endDate(JTime::kMax) {}

TimeSpan::TimeSpan(const TimeSpan& other)
    : JRPCObject(other), m_startDate(other.m_startDate), m_endDate(other.m_endDate) {}

TimeSpan::TimeSpan(const JTime& start, const JTime& end) : JRPCObject("TimeSpan"), m_startDate(start), m_endDate(end) {}

TimeSpan::TimeSpan(const JTime& t) : JRPCObject("TimeSpan"), m_startDate(t), m_endDate(t.value + 1) {}

TimeSpan& TimeSpan::operator=(const TimeSpan& other) {
  JRPCObject::operator=(other);
  m_startDate = other.m_startDate;
  m_endDate = other.m_endDate;
  return *this;
}

TimeSpan::~TimeSpan() = default;

void TimeSpan::serialise(JRPCSerialisation& s) const {
  s.writeInt64("m_startDate", static_cast<int64_t>(m_startDate.value));
  s.writeInt64("m_endDate", static_cast<int64_t>(m_endDate.value));
}

void TimeSpan::deserialise(JRPCDeserialisation& d, bool) {
  // Reading into locals first means that a failed read of either bound leaves the span as it was.
  int64_t start = 0;
  int64_t end = 0;
  d.readInt64("m_startDate", start, true);
  d.readInt64("m_endDate", end, true);
  m_startDate = JTime(static_cast<uint64_t>(start));
  m_endDate = JTime(static_cast<uint64_t>(end));
}

// Both comparisons include equality, so [0,10] and [10,20] overlap at 10, while [0,10] and [11,20]
// do not.
bool TimeSpan::overlaps(const TimeSpan& other) const {
  return m_startDate.value <= other.m_endDate.value && m_endDate.value >= other.m_startDate.value;
}
