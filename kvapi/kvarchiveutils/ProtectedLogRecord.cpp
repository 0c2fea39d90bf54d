// ProtectedLogRecord.cpp - wire and text forms of one protection.
#include "kvapi/kvarchiveutils/ProtectedLogRecord.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

// Holds two time spans and a text, and carries them through a wire form of five named values.
// Writing turns each unsigned time into a signed 64-bit integer and reading casts it back, so the
// names and casts in both directions must match. The spans are rebuilt only after all the values
// have been read.
ProtectedLogRecord::ProtectedLogRecord() : JRPCObject("ProtectedLogRecord") {}

ProtectedLogRecord::ProtectedLogRecord(const TimeSpan& protectedSpan, const TimeSpan& validitySpan,
                                       const std::string& details)
    : JRPCObject("ProtectedLogRecord"), protectedSpan(protectedSpan), validitySpan(validitySpan), details(details) {}

ProtectedLogRecord::ProtectedLogRecord(const ProtectedLogRecord& other) = default;

ProtectedLogRecord::~ProtectedLogRecord() = default;

void ProtectedLogRecord::serialise(JRPCSerialisation& s) const {
  // The cast keeps all 64 bits: a time of UINT64_MAX travels as -1 and becomes UINT64_MAX again in
  // deserialise.
  s.writeInt64("ProtectedStartDate", static_cast<int64_t>(protectedSpan.m_startDate.value));
  s.writeInt64("ProtectedEndDate", static_cast<int64_t>(protectedSpan.m_endDate.value));
  s.writeInt64("ValidityStartDate", static_cast<int64_t>(validitySpan.m_startDate.value));
  s.writeInt64("ValidityEndDate", static_cast<int64_t>(validitySpan.m_endDate.value));
  s.writeStdString("Details", details);
}

void ProtectedLogRecord::deserialise(JRPCDeserialisation& d, bool) {
  // Times go into locals first, so a read that raises leaves both spans as they were. The array
  // order is protected start, protected end, validity start, validity end, and the lines below
  // rely on it.
  int64_t values[4] = {};
  d.readInt64("ProtectedStartDate", values[0], true);
  d.readInt64("ProtectedEndDate", values[1], true);
  d.readInt64("ValidityStartDate", values[2], true);
  d.readInt64("ValidityEndDate", values[3], true);
  d.readStdString("Details", details, true);
  protectedSpan = TimeSpan(JTime(static_cast<uint64_t>(values[0])), JTime(static_cast<uint64_t>(values[1])));
  validitySpan = TimeSpan(JTime(static_cast<uint64_t>(values[2])), JTime(static_cast<uint64_t>(values[3])));
}

std::string ProtectedLogRecord::toString() const {
  const auto item = [](const char* name, const std::string& value) { return std::string(name) + "=\"" + value + "\""; };
  return item("ProtectedStartDate", protectedSpan.m_startDate.toString()) + "," +
         item("ProtectedEndDate", protectedSpan.m_endDate.toString()) + "," +
         item("ValidityStartDate", validitySpan.m_startDate.toString()) + "," +
         item("ValidityEndDate", validitySpan.m_endDate.toString()) + "," + item("Details", details);
}
