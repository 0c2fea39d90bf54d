// AlarmLogRecord.h - one alarm of an archive unit: its name, when it occurred and the stretch of
// recording that belongs to it.
//
// Travels as "SpanStartDate", "SpanEndDate", "AlarmDate" (64-bit integers) and "Name"; all four
// are required when read.
//
// Thread safety: a value owned by one thread.
#pragma once

#include <string>

#include "kvapi/kvarchiveutils/TimeSpan.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

class AlarmLogRecord : public JRPCObject {
 public:
  AlarmLogRecord();
  AlarmLogRecord(const JTime& alarmDate, const std::string& name, const TimeSpan& span);
  AlarmLogRecord(const AlarmLogRecord& other);
  AlarmLogRecord& operator=(const AlarmLogRecord&) = default;
  ~AlarmLogRecord() override;

  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  TimeSpan getSpan() const { return span; }
  std::string getName() const { return name; }
  JTime getAlarmDate() const { return alarmDate; }
  void setSpanEnd(const JTime& end) { span.m_endDate = end; }

  // Name="..",SpanStartDate="..",SpanEndDate="..",AlarmDate="..", dates in the UTC text form.
  std::string toString() const;

 private:
  std::string name;
  JTime alarmDate;
  TimeSpan span;
};
