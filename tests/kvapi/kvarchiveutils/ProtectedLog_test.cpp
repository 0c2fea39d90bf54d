// Tests of the protection log: its file byte for byte, damaged files, the operations that
// change it and its wire form.
#include "kvapi/kvarchiveutils/ProtectedLog.h"

#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "tests/support/LogCapture.h"

namespace {

using archive_test::errorText;
using archive_test::readText;
using archive_test::readWire;
using archive_test::TempFolder;
using archive_test::utc;
using archive_test::wireText;
using archive_test::writeText;

// Runs ProtectedLog mostly against a real file in a temporary folder. A test loads a path, which
// creates or rewrites the file, changes the log in memory, and then compares either the raw file
// text or a second log opened on the same path. The last argument of add, remove and unprotect
// decides whether the change is saved at once, so tests pass false to build up state and true
// where the file matters. The wire and toString tests at the end need no file.
const JTime kA = utc(2006, 10, 3, 12);
const JTime kB = utc(2006, 10, 3, 13);
const std::string kAText = "10/03/2006 12:00:00.000000UTC";
const std::string kBText = "10/03/2006 13:00:00.000000UTC";

// The records as [start,end details], times relative to `origin`.
std::string records(const ProtectedLog& log, const JTime& origin = JTime(0)) {
  // Validity spans are left out, so tests that care about them check them separately. The
  // subtraction is unsigned: a time before origin would wrap to a huge number.
  std::string out;
  for (const ProtectedLogRecord* r : log.getRecords())
    out += "[" + std::to_string(r->getProtectedSpan().m_startDate.value - origin.value) + "," +
           std::to_string(r->getProtectedSpan().m_endDate.value - origin.value) + " " + r->getDetails() + "]";
  return out;
}

class ProtectedLogTest : public testing::Test {
 protected:
  TempFolder dir;
  // Built from dir, so it must stay declared after it, since members are initialized in
  // declaration order.
  std::string path = dir.file("protection.log");
  ScopedLogCapture capture;
};

// A prepost period of zero gets no line of its own, so the new file holds exactly one line.
TEST_F(ProtectedLogTest, MissingFileIsCreatedWithThePeriodLine) {
  ProtectedLog log;
  log.load(path, JTime(0));
  EXPECT_TRUE(log.getRecords().empty());
  EXPECT_EQ("ProtectionPeriod=0\n", readText(dir.host("protection.log")));
  EXPECT_EQ(0u, log.readProtectionPeriod().value);
}

TEST_F(ProtectedLogTest, WritesTheFileByteForByte) {
  ProtectedLog log;
  log.load(path, JTime(3600000000));
  // Kept in memory only; the second add saves both records. Their protected and validity starts
  // are in opposite order (kB/kA here, kA/kB below), so the file shows which of the two sorts the
  // records.
  log.add(new ProtectedLogRecord(TimeSpan(kB, kB), TimeSpan(kA, kB), "second"), false);
  log.add(new ProtectedLogRecord(TimeSpan(kA, kB), TimeSpan(kB, kB), "first one"), true);
  // A line holds protected start, protected end, validity start, validity end and details,
  // separated by tabs. "first one" was added last but leads, because its protected start kA is the
  // earlier.
  EXPECT_EQ("ProtectionPeriod=3600000000\n" + kAText + "\t" + kBText + "\t" + kBText + "\t" + kBText + "\tfirst one\n" +
                kBText + "\t" + kBText + "\t" + kAText + "\t" + kBText + "\tsecond\n",
            readText(dir.host("protection.log")));
  // The record order follows the protected start.
  ProtectedLog back(path);
  // The reread log must list the same records in the same order; validity is covered by the byte
  // comparison above.
  EXPECT_EQ(records(log), records(back));
  EXPECT_EQ(3600000000u, back.getProtectionPeriod().value);
}

TEST_F(ProtectedLogTest, ReadsFieldsAndPeriodsLeniently) {
  // The period lines follow the records here, and Prepost comes first on purpose: its key ends in
  // "ProtectionPeriod", so a search inside the line would take 7 as the protection period instead
  // of 5.
  writeText(dir.host("protection.log"),
            kAText + "\t" + kBText + "\t" + kAText + "\t" + kBText + "\r\n" +              // four fields: no details
                kAText + "\t\t" + kBText + "\t" + kAText + "\t" + kBText + "\tx\t\ty\n" +  // runs of tabs
                "PrepostProtectionPeriod=7\nProtectionPeriod=5\nProtectionPeriod=9\n");
  ProtectedLog log;
  log.load(path, JTime(0));
  // Both records start at kA and so keep their file order. The first has empty details; in the
  // second the run of tabs inside "x\t\ty" comes back as a single tab.
  EXPECT_EQ("[" + std::to_string(kA.value) + "," + std::to_string(kB.value) + " ][" + std::to_string(kA.value) + "," +
                std::to_string(kB.value) + " x\ty]",
            records(log));
  EXPECT_EQ(5u, log.getProtectionPeriod().value);  // the first non-zero value wins
  EXPECT_EQ(7u, log.getPrepostProtectionPeriod().value);
  EXPECT_EQ(5u, log.readProtectionPeriod().value);  // the file as saved holds one period line
  // A find result of 0 means the file begins with this text, so the saved period lines now stand
  // before the records.
  EXPECT_EQ(0u, readText(dir.host("protection.log")).find("ProtectionPeriod=5\nPrepostProtectionPeriod=7\n"));

  // A period given by the owner wins over the file's.
  writeText(dir.host("protection.log"), "ProtectionPeriod=5\n");
  log.load(path, JTime(42));
  EXPECT_EQ(42u, log.getProtectionPeriod().value);
  // The whole file is compared, so this also shows that neither the two records nor the prepost
  // period 7 of the first load are carried over into the reloaded log's file.
  EXPECT_EQ("ProtectionPeriod=42\n", readText(dir.host("protection.log")));
}

TEST_F(ProtectedLogTest, DamagedFilesFailWithParseErrorAndStayUnchanged) {
  const std::string good = kAText + "\t" + kBText + "\t" + kAText + "\t" + kBText + "\tok\n";
  // One bad line rejects the whole file, even next to good ones. The last case passes its length
  // explicitly because a plain C string would end at the first NUL and give an empty text.
  const std::string cases[] = {
      "garbage\n",
      good + "\n" + good,                             // an empty line
      good + kAText + "\t" + kBText + "\t" + kAText,  // three fields, no line end (truncated)
      "ProtectionPeriod=1\n" + good + "\t\t\t\n",     // only tabs
      std::string("\0\0\0", 3),
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(content));
    writeText(dir.host("protection.log"), content);
    ProtectedLog log;
    EXPECT_EQ("parse error", errorText([&] { log.load(path, JTime(0)); }));
    // A successful load rewrites the file, so parsing has to fail before anything is saved or the
    // content would be lost.
    EXPECT_EQ(content, readText(dir.host("protection.log")));
  }
}

// Spans include both ends, so a cut leaves neighbours one microsecond away: removing 10 to 20 from
// 0 to 100 leaves 0 to 9 and 21 to 100. A cut past the end, 50 to 200, leaves 0 to 49, and one
// outside, 200 to 300, changes nothing.
TEST_F(ProtectedLogTest, UnprotectCutsProtections) {
  const struct {
    uint64_t s, e;
    const char* expected;
  } cases[] = {
      {10, 20, "[0,9 d][21,100 d]"}, {0, 100, ""},           {0, 50, "[51,100 d]"}, {50, 200, "[0,49 d]"},
      {200, 300, "[0,100 d]"},       {100, 100, "[0,99 d]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << "," << c.e);
    // The path is shared by all cases; without this, load would bring back the records saved by
    // the previous one.
    std::filesystem::remove(dir.host("protection.log"));
    ProtectedLog log;
    log.load(path, JTime(0));
    log.add(new ProtectedLogRecord(TimeSpan(kA, JTime(kA.value + 100)), TimeSpan(kA, kB), "d"), false);
    log.unprotect(TimeSpan(JTime(kA.value + c.s), JTime(kA.value + c.e)), true);
    EXPECT_EQ(c.expected, records(log, kA));
    // Only the protected span is cut; each remaining piece keeps the validity start of the record
    // it came from.
    for (const ProtectedLogRecord* r : log.getRecords()) EXPECT_EQ(kA.value, r->getValiditySpan().m_startDate.value);
    ProtectedLog back(path);
    EXPECT_EQ(records(log), records(back));
  }
}

TEST_F(ProtectedLogTest, EqualStartsKeepInsertionOrderAndRemoveDeletesOne) {
  ProtectedLog log;
  log.load(path, JTime(0));
  // Kept as a pointer because remove takes the record itself. Three records share start 5, so the
  // start alone could not tell which one to drop.
  auto* second = new ProtectedLogRecord(TimeSpan(JTime(5), JTime(9)), TimeSpan(), "b");
  log.add(new ProtectedLogRecord(TimeSpan(JTime(5), JTime(6)), TimeSpan(), "a"), false);
  log.add(second, false);
  log.add(new ProtectedLogRecord(TimeSpan(JTime(5), JTime(7)), TimeSpan(), "c"), false);
  log.add(new ProtectedLogRecord(TimeSpan(JTime(1), JTime(2)), TimeSpan(), "z"), false);
  // The ends 6, 9, 7 are not sorted, which shows that only the start orders records and that ties
  // stay as added.
  EXPECT_EQ("[1,2 z][5,6 a][5,9 b][5,7 c]", records(log));
  log.remove(second, false);
  EXPECT_EQ("[1,2 z][5,6 a][5,7 c]", records(log));

  // next() walks from where rewind() puts it and returns null after the last record, which ends
  // the loop.
  log.rewind();
  std::string walked;
  while (ProtectedLogRecord* r = log.next()) walked += r->getDetails();
  EXPECT_EQ("zac", walked);

  SpanList spans;
  // A default span is put in first to show that protectedSpans replaces the list: 3 spans come
  // back, not 4, and the first starts at 1, not 0.
  spans.emplace_back();
  log.protectedSpans(spans);
  ASSERT_EQ(3u, spans.size());
  EXPECT_EQ(1u, spans[0].m_startDate.value);
}

TEST_F(ProtectedLogTest, LineBreaksInDetailsCannotForgeRecords) {
  ProtectedLog log;
  log.load(path, JTime(0));
  // Written raw, these details would read back as further lines, among them a complete record and
  // a period of 9, which would win over the saved zero. The reread log must still have one record
  // and period 0.
  log.add(
      new ProtectedLogRecord(TimeSpan(kA, kB), TimeSpan(),
                             "x\n" + kAText + "\t" + kAText + "\t" + kAText + "\t" + kAText + "\r\nProtectionPeriod=9"),
      true);
  ProtectedLog back(path);
  ASSERT_EQ(1u, back.getRecords().size());
  EXPECT_EQ(0u, back.getProtectionPeriod().value);
  // Long details stay on their line.
  log.add(new ProtectedLogRecord(TimeSpan(kB, kB), TimeSpan(), std::string(1000, 'd')), true);
  ProtectedLog again(path);
  // The record starts at kB, after the first one's kA, so it is the last in the list.
  EXPECT_EQ(std::string(1000, 'd'), (*again.getRecords().rbegin())->getDetails());
}

TEST_F(ProtectedLogTest, ReadProtectionPeriodNeedsALine) {
  writeText(dir.host("protection.log"), "nothing here\n");
  ProtectedLog log;
  log.load(dir.file("other.log"), JTime(0));
  EXPECT_EQ(0u, log.readProtectionPeriod().value);
  ProtectedLog bad;
  EXPECT_EQ("parse error", errorText([&] { bad.load(path, JTime(0)); }));
  // The failed load still leaves the path set, so the period can be asked for; it is read from the
  // file, not from memory.
  EXPECT_EQ("No Protection Period found in file " + path + "\n", errorText([&] { bad.readProtectionPeriod(); }));
  writeText(dir.host("protection.log"), "ProtectionPeriod=5\nProtectionPeriod=9\n");
  // This differs from load, where the first non-zero value, 5, would win. The new text is seen
  // without another load.
  EXPECT_EQ(9u, bad.readProtectionPeriod().value);  // the last line wins
}

TEST_F(ProtectedLogTest, SettersSaveAndPrepostSurvivesAReload) {
  ProtectedLog log;
  log.load(path, JTime(0));
  // Takes no save flag: the file is written at once, as the second log shows.
  log.setPeriods(JTime(11), JTime(22));
  ProtectedLog back(path);
  EXPECT_EQ(11u, back.getProtectionPeriod().value);
  EXPECT_EQ(22u, back.getPrepostProtectionPeriod().value);
  const ProtectedLog copy(back);
  EXPECT_EQ(11u, copy.getProtectionPeriod().value);
  EXPECT_EQ(path, copy.getPath());
}

TEST_F(ProtectedLogTest, SaveRemovesLeftOverCopiesAndLeavesNoneBehind) {
  writeText(dir.host("protection.log"), "ProtectionPeriod=1\n");
  // The log's own name followed by a dot and digits is the form of a left-over copy.
  writeText(dir.host("protection.log.1234"), "half written");
  ProtectedLog log;
  log.load(path, JTime(0));  // opening purges the copy
  log.add(new ProtectedLogRecord(TimeSpan(kA, kB), TimeSpan(), "p"), true);
  // Counting the entries covers both the purge of the old copy and any temporary file left by the
  // save.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    ++files;
    EXPECT_EQ("protection.log", entry.path().filename().string());
  }
  EXPECT_EQ(1, files);
}

TEST_F(ProtectedLogTest, AFileThatCannotBeCreatedIsLoggedOnLoadAndRaisedOnSave) {
  const std::string absent = dir.file("absent\\protection.log");
  ProtectedLog log;
  log.load(absent, JTime(0));
  EXPECT_EQ(1u, capture->linesContaining("init() - Error creating protected log \"" + absent + "\": ").size());
  // The folder does not exist, so saving raises an error. The record was inserted before the save
  // and stays in the list, as the count of 1 shows.
  EXPECT_NE("", errorText([&] { log.add(new ProtectedLogRecord(), true); }));
  EXPECT_EQ(1u, log.getRecords().size());
}

TEST(ProtectedLogWire, RoundTripsUnderTheSetPrefix) {
  ProtectedLog log;
  // An open end, JTime::kMax, travels as -1 and must come back as UINT64_MAX.
  log.add(new ProtectedLogRecord(TimeSpan(JTime(1), JTime(2)), TimeSpan(JTime(3), JTime::kMax), "why"), false);
  const std::string text = wireText(log, "ProtectedLog");
  const std::string p = "ProtectedLog_ProtectedLog__ProtectedLogRecord_set0__";
  EXPECT_EQ(p + "Details=\"why\", " + p + "ProtectedEndDate=2, " + p + "ProtectedStartDate=1, " + p +
                "ValidityEndDate=-1, " + p + "ValidityStartDate=3, ProtectedLog_ProtectedLog__size=1",
            text);
  ProtectedLog back;
  ASSERT_EQ("", readWire(text, "ProtectedLog", back));
  back.rewind();
  const ProtectedLogRecord* r = back.next();
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(UINT64_MAX, r->getValiditySpan().m_endDate.value);
  EXPECT_EQ(nullptr, back.next());

  ProtectedLog empty;
  // A size of -1 is accepted with no record items, while a size of 1 whose record is absent is an
  // error.
  EXPECT_EQ("", readWire("ProtectedLog_p__size=-1", "p", empty));
  EXPECT_NE("", readWire("ProtectedLog_p__size=1", "p", empty));
}

TEST(ProtectedLogRecordText, ListsTheFiveItems) {
  const ProtectedLogRecord r(TimeSpan(kA, kB), TimeSpan(kA, kA), "d");
  EXPECT_EQ("ProtectedStartDate=\"" + kAText + "\",ProtectedEndDate=\"" + kBText + "\",ValidityStartDate=\"" + kAText +
                "\",ValidityEndDate=\"" + kAText + "\",Details=\"d\"",
            r.toString());
}

}  // namespace
