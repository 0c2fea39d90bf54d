// Tests of the alarm log: its file byte for byte, damaged files, limits and rotation, the
// process-wide alarm count with its LED, and the wire form.
#include "kvapi/kvarchiveutils/AlarmLog.h"

#include <gtest/gtest.h>

#include <memory>

#include "ArchiveFixtures.h"
#include "kvapi/kvarchiveutils/AlarmLed.h"
#include "tests/support/LogCapture.h"

namespace {

using archive_test::errorText;
using archive_test::readText;
using archive_test::readWire;
using archive_test::TempFolder;
using archive_test::utc;
using archive_test::wireText;
using archive_test::writeText;

const JTime kA = utc(2006, 10, 3, 12);
const JTime kB = utc(2006, 10, 3, 13);
// These strings are kA and kB as the log writes them to its file and messages, so a change to
// either time must be made here too.
const std::string kAText = "10/03/2006 12:00:00.000000UTC";
const std::string kBText = "10/03/2006 13:00:00.000000UTC";

// Follows the container's own order, so comparing with this text checks the sorting as well as the
// content.
std::string records(const AlarmLog& log) {
  std::string out;
  for (const AlarmLogRecord* r : log.getRecords())
    out += "[" + r->getName() + " " + std::to_string(r->getSpan().m_startDate.value) + "," +
           std::to_string(r->getSpan().m_endDate.value) + "]";
  return out;
}

// The alarm date is 7 in each record made here, which lets the interval test check that cut
// records keep it.
AlarmLogRecord* alarm(const std::string& name, uint64_t start, uint64_t end) {
  return new AlarmLogRecord(JTime(7), name, TimeSpan(JTime(start), JTime(end)));
}

// The count, the limits and the LED are process-wide, so one test's leftovers would reach the
// next. SetUp stops a test that starts with a count other than zero, and TearDown restores a limit
// of 1000 with rotation on. dir must stay declared before path, whose initialiser uses it.
class AlarmLogTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0u, AlarmLog::getAlarmCount()); }
  void TearDown() override { AlarmLog::setAlarmLogLimits(1000, true); }

  TempFolder dir;
  std::string path = dir.file("alarm.log");
  ScopedLogCapture capture;
};

TEST_F(AlarmLogTest, MissingFileIsCreatedEmptyAndTheLedShowsNoAlarm) {
  AlarmLog log;
  log.load(path);
  EXPECT_TRUE(log.getRecords().empty());
  EXPECT_TRUE(std::filesystem::exists(dir.host("alarm.log")));
  EXPECT_EQ("", readText(dir.host("alarm.log")));
  EXPECT_EQ(kAlarmLedNone, getAlarmLed());
}

TEST_F(AlarmLogTest, WritesAndReadsTheFileByteForByte) {
  {
    // The inner block destroys this log and so withdraws its two records from the process-wide
    // count; otherwise the count at the end would be 3, not 1.
    AlarmLog log(path);
    log.add(new AlarmLogRecord(kB, "motion", TimeSpan(kB, kB)), false);
    // The true flag saves the whole log, including the motion record added before without saving.
    // The file is ordered by start time, so kA comes ahead of kB although it was added second.
    log.add(new AlarmLogRecord(kA, "door 1", TimeSpan(kA, kB)), true);
    EXPECT_EQ(
        kAText + "\tdoor 1\t" + kAText + "\t" + kBText + "\n" + kBText + "\tmotion\t" + kBText + "\t" + kBText + "\n",
        readText(dir.host("alarm.log")));
  }
  // Loading takes the doubled tab as one separator and accepts the CR, then writes the file back
  // in its plain form.
  writeText(dir.host("alarm.log"), kAText + "\t\tdoor\t" + kAText + "\t" + kBText + "\r\n");
  AlarmLog back;
  back.load(path);
  EXPECT_EQ("[door " + std::to_string(kA.value) + "," + std::to_string(kB.value) + "]", records(back));
  EXPECT_EQ(kAText + "\tdoor\t" + kAText + "\t" + kBText + "\n", readText(dir.host("alarm.log")));
  ASSERT_EQ(1u, capture->linesContaining("init() - Added Alarm door at " + kAText).size());
  EXPECT_EQ(1u, AlarmLog::getAlarmCount());
}

TEST_F(AlarmLogTest, DamagedFilesFailWithParseErrorAndStayUnchanged) {
  const std::string good = kAText + "\tdoor\t" + kAText + "\t" + kBText + "\n";
  // The last case passes its length because it holds a NUL, at which a string built from a plain
  // literal would end. Cases that begin with a good record must fail as a whole too.
  const std::string cases[] = {
      kAText + "\tdoor\t" + kAText + "\n",                     // three fields
      kAText + "\tdoor\t" + kAText + "\t" + kBText + "\tx\n",  // five fields
      good + "\n",                                             // an empty line
      good + kAText + "\tdoor",                                // truncated
      std::string("\xff\xfe\0", 3),
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(testing::PrintToString(content));
    writeText(dir.host("alarm.log"), content);
    AlarmLog log;
    EXPECT_EQ("parse error", errorText([&] { log.load(path); }));
    EXPECT_EQ(content, readText(dir.host("alarm.log")));
  }
}

TEST_F(AlarmLogTest, LimitRotatesOrRefusesAndTheLedFollows) {
  AlarmLog log(path);
  // The starts run from 100 to 1099 and fill the limit exactly. Adding "late" then drops the
  // record starting at 100, and "early" drops itself, which leaves 101 as the first start.
  for (int i = 0; i < 1000; ++i) log.add(alarm("a", 100 + i, 200 + i), false);
  log.add(alarm("late", 5000, 6000), false);
  log.add(alarm("early", 1, 2), false);  // rotation drops the earliest start: this one
  EXPECT_EQ(1000u, log.getRecords().size());
  EXPECT_EQ("late", (*log.getRecords().rbegin())->getName());
  EXPECT_EQ(101u, (*log.getRecords().begin())->getSpan().m_startDate.value);

  AlarmLog::setAlarmLogLimits(0, false);  // limit 0 keeps 1000; rotation off
  // The LED is put on another value first, so the kAlarmLedAdded expected below must come from the
  // add, even though the full log refuses the record.
  setAlarmLed(kAlarmLedPresent);
  log.add(alarm("refused", 9000, 9001), false);
  EXPECT_EQ(1000u, log.getRecords().size());
  EXPECT_EQ("late", (*log.getRecords().rbegin())->getName());
  EXPECT_EQ(kAlarmLedAdded, getAlarmLed());

  // A single add under the lower limit brings the 1000 records down to the two latest starts, not
  // just down by one.
  AlarmLog::setAlarmLogLimits(2, true);
  log.add(alarm("last", 9000, 9001), false);
  EXPECT_EQ("[late 5000,6000][last 9000,9001]", records(log));
}

TEST_F(AlarmLogTest, TheCountSumsAllLogsAndDestructionWithdraws) {
  // Held by pointer so that the test can destroy it while second is still alive. Its five records
  // leave the count with it, and second is empty by then, so the total reaches 0.
  auto first = std::make_unique<AlarmLog>(path);
  AlarmLog second(dir.file("other.log"));
  for (int i = 0; i < 5; ++i) first->add(alarm("a", i, i), false);
  second.add(alarm("b", 1, 2), false);
  EXPECT_EQ(6u, AlarmLog::getAlarmCount());
  AlarmLogRecord* taken = *second.getRecords().begin();
  second.remove(taken, false);
  delete taken;  // remove hands the record back
  EXPECT_EQ(5u, AlarmLog::getAlarmCount());
  first.reset();
  EXPECT_EQ(0u, AlarmLog::getAlarmCount());
  EXPECT_EQ(kAlarmLedNone, getAlarmLed());
}

TEST_F(AlarmLogTest, RemoveByIntervalCutsMatchingAlarms) {
  // Both ends of a span belong to it: cutting 10 to 20 out of 0 to 100 leaves 0 to 9 and 21 to
  // 100, two records made from one. The second half sorts after motion because it starts later.
  const struct {
    const char* pattern;
    uint64_t s, e;
    const char* expected;
  } cases[] = {
      {"door", 10, 20, "[door 0,9][motion 0,100][door 21,100]"},
      {"*", 0, 100, ""},
      {"d*", 50, 500, "[door 0,49][motion 0,100]"},
      {"motion", 0, 0, "[door 0,100][motion 1,100]"},
      {"nobody", 0, 100, "[door 0,100][motion 0,100]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Giving the constructor a path does not read that file. The file still holds what the
    // previous case saved, and those records would otherwise show up in the expected text.
    AlarmLog log(path);
    log.add(alarm("door", 0, 100), false);
    log.add(alarm("motion", 0, 100), false);
    log.removeByInterval(c.pattern, TimeSpan(JTime(c.s), JTime(c.e)), true);
    EXPECT_EQ(c.expected, records(log));
    for (const AlarmLogRecord* r : log.getRecords()) EXPECT_EQ(7u, r->getAlarmDate().value);
    AlarmLog back;
    back.load(path);
    EXPECT_EQ(log.getRecords().size(), back.getRecords().size());
  }
}

TEST_F(AlarmLogTest, CloseSpansSpansAndNames) {
  AlarmLog log(path);
  // An end of JTime::kMax marks an alarm that is still open. Closing "d*" at 50 changes this
  // record alone: the other door already ended at 8, and motion does not match the pattern.
  log.add(alarm("door", 0, JTime::kMax.value), false);
  log.add(alarm("door", 5, 8), false);
  log.add(alarm("motion", 3, JTime::kMax.value), false);
  EXPECT_EQ(0, log.closeAlarmSpans("nobody", JTime(50), true));
  EXPECT_FALSE(std::filesystem::exists(dir.host("alarm.log")));  // nothing changed: not saved
  EXPECT_EQ(1, log.closeAlarmSpans("d*", JTime(50), true));
  EXPECT_TRUE(std::filesystem::exists(dir.host("alarm.log")));
  SpanList spans;
  log.alarmSpans("door", spans);
  ASSERT_EQ(2u, spans.size());
  EXPECT_EQ(50u, spans[0].m_endDate.value);
  EXPECT_EQ(8u, spans[1].m_endDate.value);
  // Seeded with a name to show that alarmNames adds to the set and does not replace it.
  std::set<std::string> names{"old"};
  log.alarmNames(names);
  EXPECT_EQ((std::set<std::string>{"door", "motion", "old"}), names);
}

TEST_F(AlarmLogTest, NamesWithTabsOrLineBreaksStayOneRecord) {
  AlarmLog log(path);
  log.add(new AlarmLogRecord(kA, "a\tb\nc", TimeSpan(kA, kB)), true);
  log.add(new AlarmLogRecord(kA, std::string(400, 'n'), TimeSpan(kA, kB)), true);
  // An empty name must still give a readable record. Since doubled tabs count as one separator, a
  // bare empty field would leave three fields, which loading rejects.
  log.add(new AlarmLogRecord(kB, "", TimeSpan(kB, kB)), true);
  AlarmLog back;
  back.load(path);
  ASSERT_EQ(3u, back.getRecords().size());
  std::set<std::string> names;
  back.alarmNames(names);
  EXPECT_EQ(1u, names.count("a b c"));
  EXPECT_EQ(1u, names.count(std::string(400, 'n')));
}

TEST_F(AlarmLogTest, ASaveThatCannotCreateItsCopyIsLoggedNotRaised) {
  AlarmLog log(dir.file("absent\\alarm.log"));
  log.add(alarm("door", 1, 2), true);
  EXPECT_EQ(1u, log.getRecords().size());
  EXPECT_FALSE(std::filesystem::exists(dir.host("absent")));
}

TEST(AlarmLogWire, RoundTripsWithoutCountingOrLimits) {
  AlarmLog log;
  log.add(alarm("door", 1, 2), false);
  const std::string text = wireText(log, "AlarmLog");
  const std::string p = "AlarmLog_AlarmLog__AlarmLogRecord_set0__";
  EXPECT_EQ(p + "AlarmDate=7, " + p + "Name=\"door\", " + p + "SpanEndDate=2, " + p +
                "SpanStartDate=1, AlarmLog_AlarmLog__size=1",
            text);
  // Taken while the first log still counts its record, so the check is that reading adds nothing,
  // not that the count is zero.
  const uint32_t before = AlarmLog::getAlarmCount();
  AlarmLog back;
  ASSERT_EQ("", readWire(text, "AlarmLog", back));
  EXPECT_EQ(before, AlarmLog::getAlarmCount());
  back.rewind();
  ASSERT_NE(nullptr, back.next());
  EXPECT_EQ(nullptr, back.next());
  // The target still holds the record read before, so size 0 must also clear what was there.
  EXPECT_EQ("", readWire("AlarmLog_a__size=0", "a", back));
  EXPECT_TRUE(back.getRecords().empty());
  // The size promises one record but only its name is given, and the missing fields make the read
  // fail.
  EXPECT_NE("", readWire("AlarmLog_a__size=1, AlarmLog_a__AlarmLogRecord_set0__Name=\"x\"", "a", back));

  const AlarmLogRecord r(kA, "door", TimeSpan(kA, kB));
  EXPECT_EQ(
      "Name=\"door\",SpanStartDate=\"" + kAText + "\",SpanEndDate=\"" + kBText + "\",AlarmDate=\"" + kAText + "\"",
      r.toString());
}

}  // namespace
