// Tests of the event logger: records written through the shortcuts and read back newest first
// with their message texts, the record limit and the source filter.
#include "kvapi/kvutils/sysinfo/JEventLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/sysinfo/JEventLogRecord.h"
#include "tests/support/LogCapture.h"
#include "tests/support/eventlog_fixture.h"

namespace {

// Message file source: a line with a single dot ends each message, and %1 and %2 take the
// insertion strings. The texts read back end in CR LF.
constexpr const char* kMessages = "MessageId=100\nDoor %1 opened by %2.\n.\nMessageId=101\nStarted.\n.\n";

// The test owns the records that readRecords appends and deletes them before the base class tears
// down the event log. JLog is destroyed on both sides so that no logger state passes between
// tests.
class JEventLoggerTest : public EventLogTest {
 protected:
  void SetUp() override {
    EventLogTest::SetUp();
    JLog::destroy();
  }
  void TearDown() override {
    for (JEventLogRecord* record : records) delete record;
    JLog::destroy();
    EventLogTest::TearDown();
  }
  std::vector<JEventLogRecord*> records;
};

TEST_F(JEventLoggerTest, RecordsComeBackNewestFirstWithTheirMessages) {
  registerSource(u"System", u"Doors", kMessages);
  {
    // The writer lives in its own scope, so it is destroyed before the reader starts. Mode 1 is
    // writing; a default-constructed logger that has read reports mode 0.
    JEventLogger writer(1, "Doors", nullptr);
    EXPECT_EQ(1, writer.getMode());
    writer.reportInformation(101, nullptr);
    const char* strings[] = {"north", "guard"};
    writer.reportWarning(100, strings, 2);
    writer.reportError(100, "%s", "west");  // one insertion string: the second insert stays
  }
  JEventLogger reader;
  // A null source list accepts every source, and with -1 all three records come back.
  reader.readRecords(records, "System", nullptr, -1);
  EXPECT_EQ(0, reader.getMode());
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(EVENTLOG_ERROR_TYPE, records[0]->header().EventType);
  EXPECT_EQ(u"Door west opened by %2.\r\n", records[0]->getMessageText());
  EXPECT_EQ(u"Door north opened by guard.\r\n", records[1]->getMessageText());
  EXPECT_EQ((std::vector<std::u16string>{u"north", u"guard"}), records[1]->getStrings());
  EXPECT_EQ(u"Started.\r\n", records[2]->getMessageText());
  EXPECT_EQ(0u, records[2]->getStrings().size());
  EXPECT_EQ(u"Doors", records[2]->getSourceName());
  EXPECT_EQ(u"System", records[2]->getLogName());
}

TEST_F(JEventLoggerTest, MaximumAndSourceListLimitWhatIsReturned) {
  registerSource(u"System", u"Doors", kMessages);
  registerSource(u"System", u"Lights", nullptr);
  {
    JEventLogger doors(1, "Doors", nullptr);
    JEventLogger lights(1, "Lights", nullptr);
    doors.reportSuccess(101, nullptr);
    lights.reportSuccess(5, nullptr);
    doors.reportSuccess(101, nullptr);
    lights.reportSuccess(6, nullptr);
  }
  // Capturing starts after the writes, so the lines counted below come from reading alone.
  ScopedLogCapture capture;
  JEventLogger reader;
  reader.readRecords(records, "System", nullptr, 0);
  ASSERT_EQ(1u, records.size()) << "maximum 0 examines the newest record only";
  EXPECT_EQ(6u, records[0]->getEventID());
  // Lights has no message file: its records come back without text, one CATCH line each.
  EXPECT_TRUE(records[0]->getMessageText().empty());
  size_t caught = 0;
  for (const auto& line : capture->lines())
    if (line.level == 10 && line.file.find("JEventLogger.cpp") != std::string::npos) ++caught;
  EXPECT_EQ(1u, caught);

  // The vector must be cleared after the deletes, or TearDown would delete the same records again.
  for (JEventLogRecord* record : records) delete record;
  records.clear();
  const std::vector<std::string> onlyDoors = {"Doors"};
  // A maximum of n examines n + 1 records, and the filter applies afterwards. The oldest Doors
  // record is fourth in line and is not reached, so one record returns instead of two.
  reader.readRecords(records, "System", &onlyDoors, 2);
  // Three records are examined, newest first: Lights (discarded, yet counted), Doors, Lights.
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(u"Doors", records[0]->getSourceName());
  EXPECT_EQ(u"Started.\r\n", records[0]->getMessageText());
}

// Errors are thrown as pointers, and the catcher deletes them. A failed open leaves mode -1, and
// reporting after it fails in ReportEventW.
TEST_F(JEventLoggerTest, FailuresThrowTheFailedCall) {
  JEventLogger logger;
  try {
    logger.open(1, "Doors", "\\\\elsewhere");
    FAIL() << "no error";
  } catch (JSysError* error) {
    EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, error->code);
    EXPECT_STREQ("RegisterEventSourceW", error->function);
    delete error;
  }
  EXPECT_EQ(-1, logger.getMode());
  try {
    logger.reportError(1, nullptr);
    FAIL() << "no error";
  } catch (JSysError* error) {
    EXPECT_STREQ("ReportEventW", error->function);
    delete error;
  }
  logger.open(7, "Doors", nullptr);  // opens nothing
  EXPECT_EQ(7, logger.getMode());
}

}  // namespace
