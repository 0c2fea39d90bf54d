// StorageQuery.h - the criteria of one catalogue search of the archives.
//
// The defaults match everything: any type, every source and alarm name ("*"), every frame rate
// and the whole time line. Setters store their value and check nothing. The query travels as
// "Type", "MinFPS", "MaxFPS", "SourceName", "AlarmName", "RequireAlarm", "RequireProtected",
// "StartDate" and "EndDate"; all are required when read. execute evaluates the query over the
// archive units of a slice index (ArchiveSearch.cpp).
//
// Thread safety: a value owned by one thread.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvarchiveutils/TimeSpan.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

class SliceIndex;
class StorageSearchResultSet;

class StorageQuery : public JRPCObject {
 public:
  StorageQuery();
  ~StorageQuery() override;

  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  void setType(int32_t type) { Type = type; }
  void setSourceName(const std::string& name) { SourceName = name; }
  void setFPS(int32_t fps) { MinFPS = MaxFPS = fps; }
  void setFPSRange(int32_t min, int32_t max) { MinFPS = min, MaxFPS = max; }
  void setMinFPS(int32_t fps) { MinFPS = fps; }
  void setMaxFPS(int32_t fps) { MaxFPS = fps; }
  void setTimeSpan(const JTime& start, const JTime& end) { span = TimeSpan(start, end); }
  void setStartDate(const JTime& start) { span.m_startDate = start; }
  void setEndDate(const JTime& end) { span.m_endDate = end; }
  void setRequireAlarm(bool require) { RequireAlarm = require; }
  // Does not set RequireAlarm.
  void setAlarmName(const std::string& name) { AlarmName = name; }
  void setRequireProtected(bool require) { RequireProtected = require; }

  // "File Type: Video, Source Name: *, FPS Interval: [0,25], Search Interval: [<utc>,<utc>],
  // Require Alarm: false, Alarm Name: *, Require Protect: false".
  std::string toString() const;
  // The multi-line dump to the standard output.
  void dump() const;

  // The recorded stretches of every archive unit of `index` that fit the query, ordered by
  // source name, frame rate and time; a new set owned by the caller. Holds the index's lock for
  // the whole walk.
  StorageSearchResultSet* execute(SliceIndex& index) const;

  // "Any" (0), "Video" (1), "Audio" (2), "MetaData" (3), "Other" for any other value.
  static const char* typeName(int32_t type);

  int32_t Type = 0;
  std::string SourceName = "*";
  int32_t MinFPS = 0;
  int32_t MaxFPS = 2147483647;
  TimeSpan span;
  std::string AlarmName = "*";
  bool RequireAlarm = false;
  bool RequireProtected = false;
};
