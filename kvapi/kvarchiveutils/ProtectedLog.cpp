// ProtectedLog.cpp - the protection list, its file and its wire form.
#include "kvapi/kvarchiveutils/ProtectedLog.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kvapi/kvarchiveutils/ArchiveLog.h"
#include "kvapi/kvarchiveutils/LogFileText.h"
#include "kvapi/kvarchiveutils/LogLineFields.h"
#include "kvapi/kvarchiveutils/OwnedRecords.h"
#include "kvapi/kvarchiveutils/SpanLists.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TextFormat.h"

namespace {

// Keeps an ordered set of owned protection records in step with a text file and converts it to and
// from the wire form. Loading parses the lines into records and then writes the file again in
// normal form; changes alter memory first and rewrite the whole file when the caller asks or a
// period is set. The set, the path and a read cursor are shared by the methods. Operations that
// empty or swap the set leave the cursor at the end, so rewind() must come before next() to walk
// the records.
constexpr const char* kSource = "kvapi/kvarchiveutils/ProtectedLog";
constexpr const char kPeriodKey[] = "ProtectionPeriod=";
constexpr const char kPrepostKey[] = "PrepostProtectionPeriod=";

// The unsigned decimal among the first 32 characters after the key; 0 when there is none.
uint64_t periodValue(const std::string& line, size_t keyLength) {
  const std::string digits = line.substr(keyLength, 32);
  unsigned long long value = 0;
  if (std::sscanf(digits.c_str(), "%llu", &value) != 1) return 0;
  return value;
}

}  // namespace

// Compares only the protected start, so a record's start must not change while it is in the set.
// Wire reading respects this by filling a record before inserting it.
bool ProtectedLog::ByProtectedStart::operator()(const ProtectedLogRecord* a, const ProtectedLogRecord* b) const {
  return a->getProtectedSpan().m_startDate.value < b->getProtectedSpan().m_startDate.value;
}

ProtectedLog::ProtectedLog() : JRPCObject("ProtectedLog"), cursor(records.end()) {}

// Delegation matters here: once the default constructor has finished, an error raised by load
// still runs the destructor, which deletes the records read so far.
ProtectedLog::ProtectedLog(const std::string& path) : ProtectedLog() { load(path, JTime(0)); }

ProtectedLog::ProtectedLog(const ProtectedLog& other)
    : JRPCObject(other), path(other.path), cursor(records.end()), protectionPeriod(other.protectionPeriod) {
  for (const ProtectedLogRecord* record : other.records) records.insert(new ProtectedLogRecord(*record));
  rewind();
}

ProtectedLog::~ProtectedLog() { deleteRecords(); }

void ProtectedLog::deleteRecords() {
  deleteOwnedRecords(records);
  // Clearing the set invalidates the cursor, so it must be set again before anyone calls next().
  cursor = records.end();
}

void ProtectedLog::serialise(JRPCSerialisation& s) const { writeOwnedRecords(s, records); }

void ProtectedLog::deserialise(JRPCDeserialisation& d, bool) {
  readOwnedRecords(d, records);
  cursor = records.end();
}

void ProtectedLog::load(const std::string& newPath, const JTime& period) {
  deleteRecords();
  protectionPeriod = period;
  prepostProtectionPeriod = JTime(0);
  path = newPath;
  std::vector<std::string> lines;
  bool opened = false;
  try {
    lines = readLogLines(path.c_str());
    // Set only after the read succeeds, which tells an existing empty file from one that could not
    // be read; both give no lines.
    opened = true;
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  if (!opened) {
    try {
      save();
    } catch (JError* error) {
      const std::string text = catchErrorText(error, kSource, __LINE__);
      logArchive(11, kSource, __LINE__, "ProtectedLog", "init() - Error creating protected log \"%s\": %s\n",
                 path.c_str(), text.c_str());
    }
  } else {
    for (const std::string& line : lines) {
      const std::vector<std::string> fields = splitLogLine(line);
      if (fields.size() >= 4) {
        std::string details;
        // Splitting removed the tabs inside the details, so they are put back one at a time:
        // fields 4 and 5 holding "x" and "y" become "x\ty". With exactly four fields the details
        // stay empty.
        for (size_t k = 4; k < fields.size(); ++k) details += (k > 4 ? "\t" : "") + fields[k];
        add(new ProtectedLogRecord(TimeSpan(JTime(fields[0]), JTime(fields[1])),
                                   TimeSpan(JTime(fields[2]), JTime(fields[3])), details),
            false);
      } else if (line.starts_with(kPeriodKey)) {
        // A period passed in by the caller wins over the file. When it is 0, the first nonzero
        // period line is taken and later ones are ignored.
        if (protectionPeriod.value == 0) protectionPeriod = JTime(periodValue(line, std::strlen(kPeriodKey)));
      } else if (line.starts_with(kPrepostKey)) {
        if (prepostProtectionPeriod.value == 0)
          prepostProtectionPeriod = JTime(periodValue(line, std::strlen(kPrepostKey)));
      } else {
        rewind();
        throw new JTextError("parse error", kSource, __LINE__);
      }
    }
    // Reached only when every line was understood, so a parse error leaves before the file is
    // rewritten.
    save();
  }
  rewind();
}

std::string ProtectedLog::fileText() const {
  std::string text = std::string(kPeriodKey) + protectionPeriod.toDecimalString() + "\n";
  if (prepostProtectionPeriod.value != 0) text += kPrepostKey + prepostProtectionPeriod.toDecimalString() + "\n";
  for (const ProtectedLogRecord* record : records) {
    const TimeSpan protectedSpan = record->getProtectedSpan();
    const TimeSpan validitySpan = record->getValiditySpan();
    // Empty details leave a trailing tab, which the splitter drops; the line still has its four
    // dates and loads again. Tabs within details may stay because load joins the later fields.
    text += logDateText(protectedSpan.m_startDate) + "\t" + logDateText(protectedSpan.m_endDate) + "\t" +
            logDateText(validitySpan.m_startDate) + "\t" + logDateText(validitySpan.m_endDate) + "\t" +
            logFieldText(record->getDetails(), false) + "\n";
  }
  return text;
}

void ProtectedLog::save() { writeLogFile(path.c_str(), fileText()); }

// Inserting into a multiset moves no iterator: a cursor already at the end stays there, and next()
// returns null until rewind().
void ProtectedLog::add(ProtectedLogRecord* record, bool saveNow) {
  records.insert(record);
  if (saveNow) save();
}

void ProtectedLog::remove(ProtectedLogRecord* record, bool saveNow) {
  for (auto it = records.begin(); it != records.end(); ++it) {
    // Matched by address, not by start, because several records may share one start.
    if (*it != record) continue;
    // Erasing invalidates an iterator to the erased record, so a cursor on it must step forward
    // first; the walk then continues with the following record.
    if (cursor == it) ++cursor;
    records.erase(it);
    delete record;
    break;
  }
  if (saveNow) save();
}

void ProtectedLog::unprotect(const TimeSpan& span, bool saveNow) {
  const uint64_t s = span.m_startDate.value;
  const uint64_t e = span.m_endDate.value;
  // Results go into a second set, so that new pieces do not disturb the walk and each lands at the
  // place its own start gives it. Untouched records move over with the same address; cut ones are
  // deleted, and pointers to them become invalid.
  Records kept;
  for (ProtectedLogRecord* record : records) {
    const TimeSpan old = record->getProtectedSpan();
    const uint64_t ps = old.m_startDate.value;
    const uint64_t pe = old.m_endDate.value;
    const auto piece = [&](uint64_t from, uint64_t to) {
      kept.insert(
          new ProtectedLogRecord(TimeSpan(JTime(from), JTime(to)), record->getValiditySpan(), record->getDetails()));
    };
    // Both ends count as inside: for a protection from 100 to 200, a span starting at 200 still
    // cuts it, while one starting at 201 leaves it alone.
    if (e < ps || s > pe) {
      kept.insert(record);
      continue;
    }
    piecesOutside(ps, pe, s, e, piece);
    // Must follow the cutting, since each piece copies its validity span and details from this
    // record.
    delete record;
  }
  records.swap(kept);
  // After the swap the old cursor belongs to the set about to be destroyed, so it cannot be kept.
  cursor = records.end();
  if (saveNow) save();
}

void ProtectedLog::protectedSpans(SpanList& out) const {
  out.clear();
  for (const ProtectedLogRecord* record : records) out.push_back(record->getProtectedSpan());
}

// Reads the file afresh and leaves the period in memory alone. A value that does not start with a
// number counts as 0 but still counts as found.
JTime ProtectedLog::readProtectionPeriod() const {
  bool found = false;
  uint64_t period = 0;
  for (const std::string& line : readLogLines(path.c_str())) {
    char value[33];
    unsigned long long number = 0;
    if (std::sscanf(line.c_str(), "ProtectionPeriod=%32s", value) != 1) continue;
    found = true;
    period = std::sscanf(value, "%llu", &number) == 1 ? number : 0;
  }
  if (!found) {
    std::string text;
    formatString(text, "No Protection Period found in file %s\n", path.c_str());
    throw new JTextError(text.c_str(), kSource, __LINE__);
  }
  return JTime(period);
}

void ProtectedLog::setProtectionPeriod(const JTime& period) {
  protectionPeriod = period;
  save();
}

void ProtectedLog::setPrepostProtectionPeriod(const JTime& period) {
  prepostProtectionPeriod = period;
  save();
}

void ProtectedLog::setPeriods(const JTime& period, const JTime& prepostPeriod) {
  // Both periods are stored before the single save, so the file is never written with just one of
  // them changed. If the save raises, memory already holds the new values.
  protectionPeriod = period;
  prepostProtectionPeriod = prepostPeriod;
  save();
}

ProtectedLogRecord* ProtectedLog::next() {
  if (cursor == records.end()) return nullptr;
  return *cursor++;
}
