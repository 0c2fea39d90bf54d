// StorageQuery.cpp - the query's setters' companions: wire form and text forms.
#include "kvapi/kvarchiveutils/StorageQuery.h"

#include <cinttypes>
#include <cstdio>

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

// Carries the search criteria over the wire and renders them as text. serialise and deserialise
// must agree on names and types, so a new criterion has to be added to both. toString and dump
// present the same fields, one as a single line and the other printed straight to the standard
// output, and both name the type through typeName.
StorageQuery::StorageQuery() : JRPCObject("StorageQuery") {}

StorageQuery::~StorageQuery() = default;

void StorageQuery::serialise(JRPCSerialisation& s) const {
  s.writeInt32("Type", Type);
  s.writeInt32("MinFPS", MinFPS);
  s.writeInt32("MaxFPS", MaxFPS);
  s.writeStdString("SourceName", SourceName);
  s.writeStdString("AlarmName", AlarmName);
  s.writeBool("RequireAlarm", RequireAlarm);
  s.writeBool("RequireProtected", RequireProtected);
  s.writeInt64("StartDate", static_cast<int64_t>(span.m_startDate.value));
  s.writeInt64("EndDate", static_cast<int64_t>(span.m_endDate.value));
}

// Members are filled one by one, so a read that throws part way leaves the earlier ones changed,
// while the span is replaced only after both dates have arrived.
void StorageQuery::deserialise(JRPCDeserialisation& d, bool) {
  int64_t start = 0;
  int64_t end = 0;
  d.readInt32("Type", Type, true);
  d.readInt32("MinFPS", MinFPS, true);
  d.readInt32("MaxFPS", MaxFPS, true);
  d.readStdString("SourceName", SourceName, true);
  d.readStdString("AlarmName", AlarmName, true);
  d.readBool("RequireAlarm", RequireAlarm, true);
  d.readBool("RequireProtected", RequireProtected, true);
  d.readInt64("StartDate", start, true);
  d.readInt64("EndDate", end, true);
  // The casts undo those in serialise bit for bit: a time of 2^64 - 1 travels as -1 and comes back
  // as 2^64 - 1.
  span = TimeSpan(JTime(static_cast<uint64_t>(start)), JTime(static_cast<uint64_t>(end)));
}

// The names are string literals, so callers may keep the pointer and must not free it.
const char* StorageQuery::typeName(int32_t type) {
  switch (type) {
    case 0: return "Any";
    case 1: return "Video";
    case 2: return "Audio";
    case 3: return "MetaData";
    default: return "Other";
  }
}

std::string StorageQuery::toString() const {
  // The explicit std::string makes the first + a concatenation; two plain char pointers could not
  // be added.
  return std::string("File Type: ") + typeName(Type) + ", Source Name: " + SourceName + ", FPS Interval: [" +
         std::to_string(MinFPS) + "," + std::to_string(MaxFPS) + "], Search Interval: [" + span.m_startDate.toString() +
         "," + span.m_endDate.toString() + "], Require Alarm: " + (RequireAlarm ? "true" : "false") +
         ", Alarm Name: " + AlarmName + ", Require Protect: " + (RequireProtected ? "true" : "false");
}

void StorageQuery::dump() const {
  std::printf("\nQuery dump:\n");
  std::printf("File Type      : %s\n", typeName(Type));
  std::printf("Source Name    : %s\n", SourceName.c_str());
  std::printf("FPS Interval   : [%d,%d]\n", MinFPS, MaxFPS);
  // The raw counts are printed here, whereas toString gives the same bounds in their text form.
  std::printf("Search Interval: [%" PRIu64 ",%" PRIu64 "]\n", span.m_startDate.value, span.m_endDate.value);
  std::printf("Require Alarm  : %s\n", RequireAlarm ? "true" : "false");
  std::printf("Alarm Name     : %s\n", AlarmName.c_str());
  std::printf("Require Protect: %s\n", RequireProtected ? "true" : "false");
  std::printf("\n");
}
