// AlarmLogRecord.cpp - wire and text forms of one alarm.
#include "kvapi/kvarchiveutils/AlarmLogRecord.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

AlarmLogRecord::AlarmLogRecord() : JRPCObject("AlarmLogRecord") {}

AlarmLogRecord::AlarmLogRecord(const JTime& alarmDate, const std::string& name, const TimeSpan& span)
    : JRPCObject("AlarmLogRecord"), name(name), alarmDate(alarmDate), span(span) {}

AlarmLogRecord::AlarmLogRecord(const AlarmLogRecord& other) = default;

AlarmLogRecord::~AlarmLogRecord() = default;

// The wire type is signed while JTime holds unsigned values. The casts here and in deserialise()
// undo each other, so a time of UINT64_MAX travels as -1 and comes back unchanged.
void AlarmLogRecord::serialise(JRPCSerialisation& s) const {
  s.writeInt64("SpanStartDate", static_cast<int64_t>(span.m_startDate.value));
  s.writeInt64("SpanEndDate", static_cast<int64_t>(span.m_endDate.value));
  s.writeInt64("AlarmDate", static_cast<int64_t>(alarmDate.value));
  s.writeStdString("Name", name);
}

// The times are read into signed locals and converted at the end, so `span` and `alarmDate` change
// only after all four reads are done. `name` is filled directly by its read. The keys must match
// those in serialise().
void AlarmLogRecord::deserialise(JRPCDeserialisation& d, bool) {
  int64_t start = 0;
  int64_t end = 0;
  int64_t date = 0;
  d.readInt64("SpanStartDate", start, true);
  d.readInt64("SpanEndDate", end, true);
  d.readInt64("AlarmDate", date, true);
  d.readStdString("Name", name, true);
  span = TimeSpan(JTime(static_cast<uint64_t>(start)), JTime(static_cast<uint64_t>(end)));
  alarmDate = JTime(static_cast<uint64_t>(date));
}

std::string AlarmLogRecord::toString() const {
  const auto item = [](const char* key, const std::string& value) { return std::string(key) + "=\"" + value + "\""; };
  return item("Name", name) + "," + item("SpanStartDate", span.m_startDate.toString()) + "," +
         item("SpanEndDate", span.m_endDate.toString()) + "," + item("AlarmDate", alarmDate.toString());
}
