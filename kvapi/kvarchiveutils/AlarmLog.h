// AlarmLog.h - the alarms of one archive unit, in memory, in "alarm.log" and on the wire, and
// the process-wide alarm count that drives the alarm LED.
//
// Records are kept ordered by the span's start; equal starts keep their insertion order. The
// log owns its records (remove hands one back to the caller). The file is text, one record per
// line, "<alarm date>\t<name>\t<span start>\t<span end>\n", dates in the UTC text form, no
// header. The reader cuts lines at runs of tabs and rejects every line that does not have
// exactly four fields, the empty one included, with JTextError "parse error". Tabs and line
// breaks in a name are written as blanks, and an empty name as one blank, so that the line reads
// back as one record. On the
// wire the log is "size" and record i as the nested object "set<i>".
//
// All logs share one record limit (1000), one rotation flag (true: at the limit the record with
// the earliest start is dropped; false: the new one is refused) and one alarm count, the sum of
// the logs' record counts; the LED shows 2 while the count is not 0, else 1, and 3 just after an
// add.
//
// Thread safety: add, setAlarmLogLimits and every change of the alarm count run under one
// process-wide re-entrant lock; the other operations of one log take no lock, and callers that
// share a log serialise its use. The LED's own lock is taken after the alarm-log lock.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "kvapi/kvarchiveutils/AlarmLogRecord.h"
#include "kvapi/kvarchiveutils/SpanLists.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

class AlarmLog : public JRPCObject {
 public:
  struct BySpanStart {
    bool operator()(const AlarmLogRecord* a, const AlarmLogRecord* b) const;
  };
  using Records = std::multiset<AlarmLogRecord*, BySpanStart>;

  AlarmLog();
  // Stores the path; loads nothing.
  explicit AlarmLog(const std::string& path);
  // New copies of the records and the path; counts nothing.
  AlarmLog(const AlarmLog& other);
  AlarmLog& operator=(const AlarmLog&) = delete;
  // Deletes the records and withdraws them from the alarm count.
  ~AlarmLog() override;

  void serialise(JRPCSerialisation& s) const override;
  // Reads "size" as a signed 32-bit value, deletes the records held and inserts each record
  // read; neither the limit nor the alarm count apply.
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  // Replaces the records from the file at `path`; a missing file is created empty. Raises
  // "parse error" for a malformed line (records before it kept, file unchanged) and write errors
  // of the final save. Ends with the cursor on the first record and the alarm count updated.
  void load(const std::string& path);
  // Writes the whole log to its path. A copy that cannot be created is logged and nothing is
  // written; write errors are raised.
  void save();
  // Takes ownership of `record` (deleted at once when the limit refuses it).
  void add(AlarmLogRecord* record, bool saveNow);
  // Takes `record` out of the log when held and hands it back to the caller.
  void remove(AlarmLogRecord* record, bool saveNow);
  // Removes `span` from every alarm whose name matches `pattern`.
  void removeByInterval(const std::string& pattern, const TimeSpan& span, bool saveNow);
  // Ends at `end` the span of every matching alarm that ends after it; the number changed.
  // Saves only when one changed.
  int32_t closeAlarmSpans(const std::string& pattern, const JTime& end, bool saveNow);
  // Empties `out` and appends the span of every alarm whose name matches, in record order.
  void alarmSpans(const std::string& pattern, SpanList& out) const;
  // Adds every alarm name to `out`.
  void alarmNames(std::set<std::string>& out) const;

  void rewind() { cursor = records.begin(); }
  // The record under the cursor, then the cursor advances; null past the last record.
  AlarmLogRecord* next();

  const Records& getRecords() const { return records; }
  const std::string& getPath() const { return path; }

  // A limit above 0 replaces the record limit; the rotation flag is set from `rotate`.
  static void setAlarmLogLimits(uint32_t limit, bool rotate);
  // The sum of the record counts of all logs, as last counted.
  static uint32_t getAlarmCount();

 private:
  void deleteRecords();
  void updateAlarmCount();
  std::string fileText() const;

  Records records;
  std::string path;
  Records::iterator cursor;
  uint32_t counted = 0;
};
