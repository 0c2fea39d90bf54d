// Tests of the services' event-log writer: severities, formatted texts and strings, errors kept
// from the caller, and several threads sharing one logger.
#include "surveillance/KVService/KVEventLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/sysinfo/JEventLogRecord.h"
#include "tests/support/LogCapture.h"
#include "tests/support/eventlog_fixture.h"

namespace {

// The process-wide JLog is destroyed before and after each test so no state of it passes between
// them. The registered message 1 is just its first insertion string, so a record's text equals
// what was logged.
class KVEventLoggerTest : public EventLogTest {
 protected:
  void SetUp() override {
    EventLogTest::SetUp();
    JLog::destroy();
    registerSource(u"Application", u"Monitor Manager", "MessageId=1\n%1\n.\n");
  }
  void TearDown() override {
    JLog::destroy();
    EventLogTest::TearDown();
  }
  // The records of the Application log, newest first.
  std::vector<std::unique_ptr<JEventLogRecord>> readBack() {
    std::vector<JEventLogRecord*> raw;
    JEventLogger reader;
    reader.readRecords(raw, "Application", nullptr, -1);
    std::vector<std::unique_ptr<JEventLogRecord>> records;
    // readRecords fills the vector with records the caller owns; the unique_ptrs take them over in
    // the same order.
    for (JEventLogRecord* record : raw) records.emplace_back(record);
    return records;
  }
};

// Severities 0 to 3 become success, information, warning and error. Reading gives the newest
// first, so the expected types run backwards and records[0] is the call with severity 3.
TEST_F(KVEventLoggerTest, WritesOneRecordPerCallBySeverity) {
  KVEventLogger logger("Monitor Manager");
  logger.log(0, 1, "ok");
  logger.log(1, 1, "%d%% of %s", 50, "cameras");
  logger.log(2, 1, nullptr);
  const char* strings[] = {"a", "b"};
  logger.logStrings(3, 1, strings, 2);
  EXPECT_EQ(-1, logger.getMode()) << "no handle is held between calls";

  const auto records = readBack();
  ASSERT_EQ(4u, records.size());
  const WORD types[] = {EVENTLOG_ERROR_TYPE, EVENTLOG_WARNING_TYPE, EVENTLOG_INFORMATION_TYPE, EVENTLOG_SUCCESS};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(types[i], records[i]->header().EventType) << i;
  EXPECT_EQ((std::vector<std::u16string>{u"a", u"b"}), records[0]->getStrings());
  // The null format still wrote its record, but without insertion strings.
  EXPECT_TRUE(records[1]->getStrings().empty());
  EXPECT_EQ((std::vector<std::u16string>{u"50% of cameras"}), records[2]->getStrings());
  EXPECT_EQ(u"50% of cameras\r\n", records[2]->getMessageText());
  EXPECT_EQ(0, records[0]->header().EventCategory);
}

// The 300-character source name is kept to 255 and the 3000-character text to 2047.
TEST_F(KVEventLoggerTest, LongTextsAreCutAndSourceNamesKept) {
  KVEventLogger logger(std::string(300, 's').c_str());
  logger.log(1, 2, "%s", std::string(3000, 'x').c_str());
  const auto records = readBack();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(255u, records[0]->getSourceName().size());
  ASSERT_EQ(1u, records[0]->getStrings().size());
  EXPECT_EQ(2047u, records[0]->getStrings()[0].size());
}

// The failure appears as exactly one caught-error line from the logger's own source file, and
// log() returns normally.
TEST_F(KVEventLoggerTest, ErrorsAreLoggedNotThrown) {
  ScopedLogCapture capture;
  KVEventLogger logger("");  // no source can be registered under an empty name
  logger.log(3, 1, "lost");
  size_t caught = 0;
  for (const auto& line : capture->lines())
    if (line.level == 10 && line.file.find("KVEventLogger.cpp") != std::string::npos) ++caught;
  EXPECT_EQ(1u, caught);
  EXPECT_EQ(-1, logger.getMode());
}

TEST_F(KVEventLoggerTest, ThreadsShareOneLogger) {
  KVEventLogger logger("Monitor Manager");
  std::vector<std::thread> threads;
  // `t` is captured by value because the loop changes it while threads run. Four threads with ten
  // records each must give 40, so a lost or doubled record shows.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < 10; ++i) logger.log(1, 1, "thread %d record %d", t, i);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(40u, readBack().size());
}

}  // namespace
