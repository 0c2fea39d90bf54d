// AlarmLog.cpp - the alarm list, its file, its wire form and the shared alarm count.
#include "kvapi/kvarchiveutils/AlarmLog.h"

#include <vector>

#include "kvapi/kvarchiveutils/AlarmLed.h"
#include "kvapi/kvarchiveutils/ArchiveLog.h"
#include "kvapi/kvarchiveutils/LogFileText.h"
#include "kvapi/kvarchiveutils/LogLineFields.h"
#include "kvapi/kvarchiveutils/OwnedRecords.h"
#include "kvapi/kvarchiveutils/SpanLists.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/Wildcard.h"
#include "kvapi/kvutils/jfile/SafeReplace.h"

namespace {

constexpr const char* kSource = "kvapi/kvarchiveutils/AlarmLog";
constexpr const char* kContext = "AlarmLog";

// Built on first use, so a log constructed during static initialisation finds a ready lock. The
// lock has to be re-entrant because add() calls updateAlarmCount() while holding it.
JMutex& alarmLogLock() {
  static JMutex lock;
  return lock;
}

// These three are shared by all logs and are read and written only under alarmLogLock().
uint32_t recordLimit = 1000;
bool rotation = true;
uint32_t alarmCount = 0;

void setLed(int32_t state) {
  if (!setAlarmLed(state)) logArchive(11, kSource, __LINE__, kContext, "Cannot update the alarm led");
}

}  // namespace

// Compares the start alone, so a record's end may be changed while it sits in the set, but its
// start must not.
bool AlarmLog::BySpanStart::operator()(const AlarmLogRecord* a, const AlarmLogRecord* b) const {
  return a->getSpan().m_startDate.value < b->getSpan().m_startDate.value;
}

// `records` is declared before `cursor`, so end() comes from a constructed set. next() returns
// null until the cursor is rewound.
AlarmLog::AlarmLog() : JRPCObject("AlarmLog"), cursor(records.end()) {}

AlarmLog::AlarmLog(const std::string& path) : JRPCObject("AlarmLog"), path(path), cursor(records.end()) {}

// `counted` stays 0, so the copy's records join the shared total only when an operation on the
// copy calls updateAlarmCount().
AlarmLog::AlarmLog(const AlarmLog& other) : JRPCObject("AlarmLog"), path(other.path), cursor(records.end()) {
  for (const AlarmLogRecord* record : other.records) records.insert(new AlarmLogRecord(*record));
  rewind();
}

// The records must go first: updateAlarmCount() then finds an empty set and subtracts this log's
// whole share from the total.
AlarmLog::~AlarmLog() {
  deleteRecords();
  updateAlarmCount();
}

void AlarmLog::deleteRecords() {
  deleteOwnedRecords(records);
  cursor = records.end();
}

void AlarmLog::serialise(JRPCSerialisation& s) const { writeOwnedRecords(s, records); }

void AlarmLog::deserialise(JRPCDeserialisation& d, bool) {
  readOwnedRecords(d, records);
  cursor = records.end();
}

void AlarmLog::load(const std::string& newPath) {
  deleteRecords();
  path = newPath;
  std::vector<std::string> lines;
  // Tells an unreadable file from one that was read and holds no lines; only the former leads to
  // the attempt to create it.
  bool opened = false;
  try {
    lines = readLogLines(path.c_str());
    opened = true;
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  if (!opened) {
    try {
      JFileSocket created(path.c_str(), 2, true);
    } catch (JError* error) {
      const std::string text = catchErrorText(error, kSource, __LINE__);
      logArchive(11, kSource, __LINE__, kContext, "init() - Error creating alarm log \"%s\": %s\n", path.c_str(),
                 text.c_str());
    }
  } else {
    for (const std::string& line : lines) {
      const std::vector<std::string> fields = splitLogLine(line);
      // The cursor and the count are brought up to date before the throw, so the log stays usable
      // with the records read so far.
      if (fields.size() != 4) {
        rewind();
        updateAlarmCount();
        throw new JTextError("parse error", kSource, __LINE__);
      }
      // Going through add() applies the record limit. With limit 1000 and a file of 1200 lines,
      // rotation keeps the 1000 latest starts; without it the first 1000 lines are kept.
      add(new AlarmLogRecord(JTime(fields[0]), fields[1], TimeSpan(JTime(fields[2]), JTime(fields[3]))), false);
      logArchive(3, kSource, __LINE__, kContext, "init() - Added Alarm %s at %s from %s to %s\n", fields[1].c_str(),
                 fields[0].c_str(), fields[2].c_str(), fields[3].c_str());
    }
    // Rewrites the file from memory, so records dropped by the limit leave the file too.
    save();
  }
  rewind();
  updateAlarmCount();
}

std::string AlarmLog::fileText() const {
  std::string text;
  for (const AlarmLogRecord* record : records) {
    const TimeSpan span = record->getSpan();
    // An empty name would leave the line one field short, and the whole file unreadable.
    const std::string name = record->getName().empty() ? " " : logFieldText(record->getName(), true);
    text += logDateText(record->getAlarmDate()) + "\t" + name + "\t" + logDateText(span.m_startDate) + "\t" +
            logDateText(span.m_endDate) + "\n";
  }
  return text;
}

void AlarmLog::save() {
  JFileSocket* copy = nullptr;
  try {
    copy = openTempForWrite(path.c_str());
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
    return;
  }
  writeAndCommit(copy, path.c_str(), fileText());
}

// With rotation the record is inserted before trimming, so in a full log a record with the
// earliest start is itself the one deleted. The caller must not use the pointer afterwards unless
// it knows the record was kept.
void AlarmLog::add(AlarmLogRecord* record, bool saveNow) {
  {
    JAutoLock guard(alarmLogLock());
    if (rotation) {
      records.insert(record);
      while (records.size() > recordLimit) {
        auto first = records.begin();
        // Moves the cursor off the node about to be erased, which would otherwise leave next()
        // with an invalid iterator.
        if (cursor == first) ++cursor;
        delete *first;
        records.erase(first);
      }
    } else if (records.size() < recordLimit) {
      records.insert(record);
    } else {
      delete record;
    }
    // updateAlarmCount() sets the LED from the total, so the "added" state has to be set after it
    // or it would be overwritten at once.
    updateAlarmCount();
    setLed(kAlarmLedAdded);
  }
  // The file is written after the shared lock is released, so other logs need not wait for the
  // disk.
  if (saveNow) save();
}

void AlarmLog::remove(AlarmLogRecord* record, bool saveNow) {
  for (auto it = records.begin(); it != records.end(); ++it) {
    // Looks for the pointer itself, since several records may share a start and the set's ordering
    // cannot tell them apart.
    if (*it != record) continue;
    if (cursor == it) ++cursor;
    records.erase(it);
    break;
  }
  updateAlarmCount();
  if (saveNow) save();
}

// Builds a new set: untouched records move over as they are, while a record that is hit is
// replaced by new records for the parts outside the interval. Cutting 140 to 160 out of 100 to 200
// leaves one part before and one after; a record wholly inside the interval leaves none.
void AlarmLog::removeByInterval(const std::string& pattern, const TimeSpan& span, bool saveNow) {
  const uint64_t s = span.m_startDate.value;
  const uint64_t e = span.m_endDate.value;
  Records kept;
  for (AlarmLogRecord* record : records) {
    const TimeSpan old = record->getSpan();
    const uint64_t rs = old.m_startDate.value;
    const uint64_t re = old.m_endDate.value;
    // Both ends count as part of a span: a record 100 to 200 and an interval 200 to 300 share the
    // instant 200, so the record is cut.
    if (!wildcardMatch(pattern, record->getName()) || e < rs || s > re) {
      kept.insert(record);
      continue;
    }
    const auto piece = [&](uint64_t from, uint64_t to) {
      kept.insert(new AlarmLogRecord(record->getAlarmDate(), record->getName(), TimeSpan(JTime(from), JTime(to))));
    };
    piecesOutside(rs, re, s, e, piece);
    // Deleted only after the pieces have copied its date and name. `records` holds the dead
    // pointer until the swap, so nothing may search that set before then.
    delete record;
  }
  records.swap(kept);
  // After a swap, iterators follow their elements into the other set, so the old cursor would
  // refer to `kept`, which dies on return.
  cursor = records.end();
  updateAlarmCount();
  if (saveNow) save();
}

int32_t AlarmLog::closeAlarmSpans(const std::string& pattern, const JTime& end, bool saveNow) {
  int32_t changed = 0;
  for (AlarmLogRecord* record : records) {
    if (!wildcardMatch(pattern, record->getName()) || record->getSpan().m_endDate.value <= end.value) continue;
    // Changing only the end leaves the set's order intact. With `end` 150, a record 100 to 200
    // becomes 100 to 150, while one already ending at 150 is not counted as changed.
    record->setSpanEnd(end);
    ++changed;
  }
  if (changed > 0 && saveNow) save();
  return changed;
}

void AlarmLog::alarmSpans(const std::string& pattern, SpanList& out) const {
  out.clear();
  for (const AlarmLogRecord* record : records)
    if (wildcardMatch(pattern, record->getName())) out.push_back(record->getSpan());
}

void AlarmLog::alarmNames(std::set<std::string>& out) const {
  for (const AlarmLogRecord* record : records) out.insert(record->getName());
}

AlarmLogRecord* AlarmLog::next() {
  if (cursor == records.end()) return nullptr;
  return *cursor++;
}

// Replaces this log's earlier share of the total with its present size: with a total of 7, of
// which 3 were counted here, and 5 records now, the total becomes 7 - 3 + 5 = 9.
void AlarmLog::updateAlarmCount() {
  JAutoLock guard(alarmLogLock());
  alarmCount -= counted;
  counted = static_cast<uint32_t>(records.size());
  alarmCount += counted;
  setLed(alarmCount != 0 ? kAlarmLedPresent : kAlarmLedNone);
}

// Trims nothing itself: after the limit is lowered, a log shrinks at its next add() with rotation
// on, and merely refuses new records with it off.
void AlarmLog::setAlarmLogLimits(uint32_t limit, bool rotate) {
  JAutoLock guard(alarmLogLock());
  if (limit > 0) recordLimit = limit;
  rotation = rotate;
}

uint32_t AlarmLog::getAlarmCount() {
  JAutoLock guard(alarmLogLock());
  return alarmCount;
}
