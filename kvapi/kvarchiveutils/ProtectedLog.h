// ProtectedLog.h - the protections of one archive unit, in memory, in "protection.log" and on
// the wire.
//
// Records are kept ordered by the protected span's start; equal starts keep their insertion
// order. The log owns its records. The file is text: a line "ProtectionPeriod=<decimal>", a
// line "PrepostProtectionPeriod=<decimal>" when that period is not 0, then one line per record,
// "<protected start>\t<protected end>\t<validity start>\t<validity end>\t<details>\n", dates in
// the UTC text form. The reader accepts the period lines anywhere, cuts record lines at runs
// of tabs (four or more fields; the fifth and later fields joined by one tab are the details)
// and rejects every other line, the empty one included, with JTextError "parse error". Line
// breaks in details are written as blanks. On the wire the log is "size" and record i as the
// nested object "set<i>"; the periods and the path do not travel.
//
// Thread safety: none; callers that share a log serialise its use.
#pragma once

#include <set>
#include <string>

#include "kvapi/kvarchiveutils/ProtectedLogRecord.h"
#include "kvapi/kvarchiveutils/SpanLists.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

class ProtectedLog : public JRPCObject {
 public:
  struct ByProtectedStart {
    bool operator()(const ProtectedLogRecord* a, const ProtectedLogRecord* b) const;
  };
  using Records = std::multiset<ProtectedLogRecord*, ByProtectedStart>;

  ProtectedLog();
  // load(path, 0).
  explicit ProtectedLog(const std::string& path);
  // New copies of the records; the path and the protection period.
  ProtectedLog(const ProtectedLog& other);
  ProtectedLog& operator=(const ProtectedLog&) = delete;
  ~ProtectedLog() override;

  void serialise(JRPCSerialisation& s) const override;
  // Reads "size" as a signed 32-bit value, deletes the records held and adds one record per
  // index; a missing or mistyped variable fails that record's reading.
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  // Replaces the records from the file at `path` (the prepost period starts again from 0); a
  // missing file is created with the period line. Raises "parse error" for a malformed line (records before it kept,
  // file unchanged) and the errors of the final save. Ends with the cursor on the first record.
  void load(const std::string& path, const JTime& protectionPeriod);
  // Writes the whole log to its path. Raises the errors of creating or writing the copy.
  void save();
  // Takes ownership of `record`.
  void add(ProtectedLogRecord* record, bool saveNow);
  // Deletes `record` when the log holds it.
  void remove(ProtectedLogRecord* record, bool saveNow);
  // Removes `span` from every protection; pieces left end one microsecond before it and start
  // one after it.
  void unprotect(const TimeSpan& span, bool saveNow);
  // Empties `out` and appends every protected span in record order.
  void protectedSpans(SpanList& out) const;
  // The period of the last "ProtectionPeriod=" line of the file at the path. Raises the open's
  // error, or JTextError "No Protection Period found in file <path>\n".
  JTime readProtectionPeriod() const;

  JTime getProtectionPeriod() const { return protectionPeriod; }
  JTime getPrepostProtectionPeriod() const { return prepostProtectionPeriod; }
  // Store the period(s), then save.
  void setProtectionPeriod(const JTime& period);
  void setPrepostProtectionPeriod(const JTime& period);
  void setPeriods(const JTime& period, const JTime& prepostPeriod);

  void rewind() { cursor = records.begin(); }
  // The record under the cursor, then the cursor advances; null past the last record.
  ProtectedLogRecord* next();

  const Records& getRecords() const { return records; }
  const std::string& getPath() const { return path; }

 private:
  void deleteRecords();
  void readLines(const std::string& path);
  std::string fileText() const;

  Records records;
  std::string path;
  Records::iterator cursor;
  JTime protectionPeriod;
  JTime prepostProtectionPeriod;
};
