// Tests of VideoEquipmentController against a fake video equipment service on loopback: the
// exact request of every operation, the results and log lines of failures, remote error lists,
// the answers read by softReboot and selectMonitoredChannel, and the bounded waits.
#include "controls/VideoEquipmentManagerCtrl/internal/VideoEquipmentController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedControllerTest.h"

namespace {

using V = VideoEquipmentController;
using Operation = std::function<int32_t(V&, char*&)>;

struct TextOperation {
  // The name expected in the failure log line. It does not always match the request: getRaidStatus
  // sends readRAIDStatus.
  const char* name;
  // Returns the result code and hands out the answer through the reference, so one loop can run
  // operations with different arguments.
  Operation call;
  // The exact line the service must receive.
  const char* request;
};

// The table is built on the first call and shared by the tests below. Its index and identifier
// rows use distinct values, including -1, to show that arguments are passed on unchanged.
const std::vector<TextOperation>& textOperations() {
  static const std::vector<TextOperation> operations = {
      {"readVideoPortsStats", [](V& v, char*& out) { return v.readVideoPortsStats(out); }, "readVideoPortsStats()"},
      {"readAudioPortsStats", [](V& v, char*& out) { return v.readAudioPortsStats(out); }, "readAudioPortsStats()"},
      {"getDiskInfos", [](V& v, char*& out) { return v.getDiskInfos(out); }, "getDiskInfos()"},
      {"getRaidStatus", [](V& v, char*& out) { return v.getRaidStatus(0, out); }, "readRAIDStatus(index=0)"},
      {"readSmartStatus", [](V& v, char*& out) { return v.getSmartStatus(3, out); }, "readSmartStatus(index=3)"},
      {"getNetworkAdapterInfos", [](V& v, char*& out) { return v.getNetworkAdapterInfos(out); },
       "getNetworkAdapterInfos()"},
      {"readNetworkAdapterStats", [](V& v, char*& out) { return v.getNetworkAdapterStats(-1, out); },
       "readNetworkAdapterStats(index=-1)"},
      {"readSystemHealthStats", [](V& v, char*& out) { return v.readSystemHealthStats(out); },
       "readSystemHealthStats()"},
      {"getSystemInfos", [](V& v, char*& out) { return v.getSystemInfos(out); }, "getSystemInfos()"},
      {"getVideoCircuits", [](V& v, char*& out) { return v.getVideoCircuits(out); }, "getVideoCircuits()"},
      {"readAlarms", [](V& v, char*& out) { return v.readAlarms(out); }, "readAlarms()"},
      {"readAlarmThresholds", [](V& v, char*& out) { return v.readAlarmThresholds(out); }, "readAlarmThresholds()"},
      {"getUptime", [](V& v, char*& out) { return v.getUptime(out); }, "getUptime()"},
      {"listPlugins", [](V& v, char*& out) { return v.listPlugins(out); }, "listPlugins()"},
      {"getPluginInfos", [](V& v, char*& out) { return v.getPluginInfos("motion 2", out); },
       "getPluginInfos(PluginId=\"motion 2\")"},
  };
  return operations;
}

class VideoEquipmentControllerTest : public ScriptedControllerTest<V> {
 protected:
  // An empty optional makes the service keep silent; the delay is in milliseconds.
  void answerWith(std::optional<std::string> text, int delay = 0) { service->answerWith(std::move(text), delay); }
  std::string failureLine(const char* function, const std::string& text) {
    return service->failureLine(function, text);
  }
};

TEST_F(VideoEquipmentControllerTest, WithoutALinkEveryOperationGivesMinusOneSilently) {
  // Run twice, as a controller that was never linked and one that was disconnected must behave
  // alike.
  const auto check = [&] {
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    for (const TextOperation& operation : textOperations()) {
      SCOPED_TRACE(operation.name);
      char* out = nullptr;
      EXPECT_EQ(-1, operation.call(*controller, out));
      EXPECT_EQ(nullptr, out);
    }
    // Starts as true because a call that fails must leave the caller's value alone; a reset to
    // false would be noticed.
    bool success = true;
    EXPECT_EQ(-1, controller->softReboot(success));
    EXPECT_TRUE(success);
    EXPECT_EQ(-1, controller->setAlarmThresholds("Fan", 10, 90));
    EXPECT_EQ(-1, controller->acknowledgeAlarm("Fan"));
    EXPECT_EQ(-1, controller->setAlarmEnabled("Fan", true));
    EXPECT_EQ(-1, controller->selectMonitoredChannel(2));
    // Other threads (the fake service's) may log; the controller may not.
    EXPECT_TRUE(capture->linesContaining("Controller|").empty());
    EXPECT_TRUE(capture->linesContaining("JRPC call").empty());
  };
  check();  // before connect
  connect();
  // The link was up for a moment, so the second round covers state left over from a connection.
  controller->disconnect();
  check();
  EXPECT_TRUE(service->peer.lines().empty());
}

TEST_F(VideoEquipmentControllerTest, TextOperationsSendTheirRequestAndHandOutTheAnswerText) {
  ScopedLogCapture capture;
  connect();
  answerWith("OK Temp=41.5, Fan=\"on\"");
  std::vector<std::string> expected;
  for (const TextOperation& operation : textOperations()) {
    SCOPED_TRACE(operation.name);
    char* out = nullptr;
    ASSERT_EQ(0, operation.call(*controller, out));
    // The caller owns the text as an array. Taking it over at once frees it however the loop body
    // ends.
    const std::unique_ptr<char[]> owned(out);
    EXPECT_STREQ("Temp=41.5, Fan=\"on\"", out);
    expected.push_back(operation.request);
  }
  EXPECT_EQ(expected, service->peer.lines());
  // Logged lines end in a newline, so the search text includes it and nothing may follow the port.
  const std::string server = " on server 127.0.0.1:" + std::to_string(service->peer.port()) + "\n";
  // The logged call is not always the text sent: this one says getSmartStatus(index=3), while the
  // request is readSmartStatus(index=3).
  EXPECT_EQ(1u, capture->linesContaining("getSmartStatus - Calling getSmartStatus(index=3)" + server).size());
  EXPECT_EQ(
      1u,
      capture->linesContaining("getNetworkAdapterStats - Calling readNetworkAdapterStats(index=-1)" + server).size());
}

// A failure once linked gives -2, in contrast to the -1 without a link, and leaves the caller's
// pointer as it was.
TEST_F(VideoEquipmentControllerTest, AFailedAnswerGivesMinusTwoTwoLogLinesAndNoText) {
  connect();
  answerWith("FAILED disk busy");
  for (const TextOperation& operation : textOperations()) {
    SCOPED_TRACE(operation.name);
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    // A pointer to a local array serves as a marker: the check below compares addresses, so even a
    // reset to null would fail. It must not be freed.
    char untouched[] = "untouched";
    char* out = untouched;
    EXPECT_EQ(-2, operation.call(*controller, out));
    EXPECT_EQ(untouched, out);
    const auto lines = capture->lines();
    // Guards the access to the last two lines below; earlier lines, such as the one announcing the
    // call, may come before them.
    ASSERT_GE(lines.size(), 2u);
    const LoggedLine& caught = lines[lines.size() - 2];
    const LoggedLine& failed = lines.back();
    EXPECT_EQ(10, caught.level);
    EXPECT_NE(std::string::npos, caught.line.find("Exception CATCH|")) << caught.line;
    EXPECT_NE(std::string::npos, caught.line.find("disk busy")) << caught.line;
    EXPECT_EQ(11, failed.level);
    // "|JRPC call " is 11 characters long, so the operation's name has to start directly after it
    // and may not occur earlier in the line.
    EXPECT_EQ(failed.line.find(operation.name), failed.line.find("|JRPC call ") + 11) << failed.line;
    EXPECT_NE(std::string::npos,
              failed.line.find(" on server 127.0.0.1:" + std::to_string(service->peer.port()) + " failed:"))
        << failed.line;
  }
}

// A success can carry a numbered list of errors. All of them are logged in order but only the last
// id is returned: ids -1000 and 7 give the result 7 and two log lines.
TEST_F(VideoEquipmentControllerTest, AlarmOperationsSendNamedValuesAndReturnTheLastRemoteError) {
  connect();
  const struct {
    const char* answer;
    int32_t result;
    std::vector<std::string> logged;  // remote error texts, in order
  } answers[] = {
      {"OK ", 0, {}},
      {"OK _err_0_id=-1001, _err_0_msg=\"too low\", _err_0_name=\"Fan\"",
       -1001,
       {"id(-1001), name(Fan), message(too low)\n"}},
      {"OK _err_0_id=-1000, _err_0_msg=\"a\", _err_0_name=\"X\", _err_1_id=7, _err_1_msg=\"b\", _err_1_name=\"Y\"",
       7,
       {"id(-1000), name(X), message(a)\n", "id(7), name(Y), message(b)\n"}},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.answer);
    answerWith(answer.answer);
    ScopedLogCapture capture(0xFFFFFFFFu, "%m");
    EXPECT_EQ(answer.result, controller->setAlarmThresholds("Fan", 10, 90));
    EXPECT_EQ(answer.result, controller->acknowledgeAlarm("Fan"));
    std::vector<std::string> logged;
    for (const LoggedLine& line : capture->linesContaining("JRPC Remote Error:")) logged.push_back(line.line);
    std::vector<std::string> expected;
    for (const char* function : {"setAlarmThresholds", "acknowledgeAlarm"})
      for (const std::string& text : answer.logged)
        expected.push_back(std::string(function) + ": JRPC Remote Error:" + text + "\n");
    EXPECT_EQ(expected, logged);
  }
  answerWith("OK _err_0_id=-1002, _err_0_msg=\"m\", _err_0_name=\"n\"");
  EXPECT_EQ(0, controller->setAlarmEnabled("Fan", false));  // the answer is not read
  EXPECT_EQ(0, controller->setAlarmEnabled("Door 2", true));
  const auto lines = service->peer.lines();
  // Three answers with two calls each, plus the two setAlarmEnabled calls, make eight lines.
  ASSERT_EQ(8u, lines.size());
  // The alarm's name is part of the parameter names here, and in the next requests it is the whole
  // name. A name with a space, such as "Door 2", is sent without quotes.
  EXPECT_EQ("setAlarmThresholds(Fan_LowLimit=10, Fan_HighLimit=90)", lines[0]);
  EXPECT_EQ("acknowledgeAlarm(Fan=true)", lines[1]);
  EXPECT_EQ("setAlarmEnabled(Fan=false)", lines[lines.size() - 2]);
  EXPECT_EQ("setAlarmEnabled(Door 2=true)", lines.back());
}

TEST_F(VideoEquipmentControllerTest, SoftRebootReadsTheOptionalSuccess) {
  connect();
  const struct {
    const char* answer;
    bool success;
  } cases[] = {{"OK ", false}, {"OK success=true", true}, {"OK success=false", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answerWith(c.answer);
    // Starts as the opposite of the expected value, so the row passes only if the call really
    // writes it. A missing success parameter is written as false, and the call still returns 0.
    bool success = !c.success;
    EXPECT_EQ(0, controller->softReboot(success));
    EXPECT_EQ(c.success, success);
  }
  EXPECT_EQ("softReboot(void=0)", service->peer.lines()[0]);
}

// Here success decides the result: 1 and true both pass, while 0, false or a missing value fail
// with -2. This differs from softReboot, which returns 0 and only reports the flag. The logged
// reason is the service's error text, or "Unknown error" if it sent none.
TEST_F(VideoEquipmentControllerTest, SelectMonitoredChannelFailsWithTheServicesErrorText) {
  connect();
  const struct {
    const char* answer;
    int32_t result;
    const char* error;  // the text of the failure line, if any
  } cases[] = {
      {"OK success=1", 0, nullptr},
      {"OK success=true", 0, nullptr},
      {"OK error=\"No such channel\", success=false", -2, "No such channel"},
      {"OK success=0", -2, "Unknown error"},
      {"OK ", -2, "Unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answerWith(c.answer);
    ScopedLogCapture capture;
    EXPECT_EQ(c.result, controller->selectMonitoredChannel(4));
    const auto failures = capture->linesContaining("JRPC call selectMonitoredChannel");
    if (c.error) {
      ASSERT_EQ(1u, failures.size());
      EXPECT_EQ(failureLine("selectMonitoredChannel", c.error), failures[0].line);
    } else {
      EXPECT_TRUE(failures.empty());
    }
  }
  EXPECT_EQ("selectMonitoredChannel(channel=4)", service->peer.lines()[0]);
}

// An answer with an unknown first word is treated like a failure, and the output arguments keep
// their values.
TEST_F(VideoEquipmentControllerTest, AnswersThatAreNeitherOkNorFailedFail) {
  connect();
  answerWith("MAYBE");
  char* out = nullptr;
  EXPECT_EQ(-2, controller->getUptime(out));
  EXPECT_EQ(nullptr, out);
  bool success = true;
  EXPECT_EQ(-2, controller->softReboot(success));
  EXPECT_TRUE(success);
}

TEST_F(VideoEquipmentControllerTest, NetworkAdapterInfosWaitAtLeastTenSeconds) {
  // The answer comes after 600 ms, three times this limit, so the call succeeds only if it uses a
  // longer wait than the controller's. The test below shows getDiskInfos failing with the same two
  // times.
  controller->setTimeOut(200);
  connect();
  answerWith("OK count=1", 600);
  char* out = nullptr;
  ASSERT_EQ(0, controller->getNetworkAdapterInfos(out));
  const std::unique_ptr<char[]> owned(out);
  EXPECT_STREQ("count=1", out);
}

TEST_F(VideoEquipmentControllerTest, AnAnswerLaterThanTheTimeOutFails) {
  ScopedLogCapture capture;
  controller->setTimeOut(200);
  connect();
  answerWith("OK late", 600);
  char* out = nullptr;
  const auto start = Clock::now();
  EXPECT_EQ(-2, controller->getDiskInfos(out));
  // The call must give up by itself within a bounded time, whatever the service does.
  EXPECT_LT(elapsedMs(start), kBoundMs);
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1u, capture->linesContaining(failureLine("getDiskInfos", "Time out!")).size());
}

TEST_F(VideoEquipmentControllerTest, ALinkLostDuringACallFails) {
  connect();
  answerWith(std::nullopt);
  std::thread dropper([this] {
    // Cutting the link only after the request has arrived makes sure the call is already waiting,
    // so this is a loss during the call and not a missing link, which would give -1.
    if (service->peer.waitForLines(1)) service->peer.dropConnection();
  });
  char* out = nullptr;
  const auto start = Clock::now();
  EXPECT_EQ(-2, controller->getVideoCircuits(out));
  EXPECT_LT(elapsedMs(start), 2000);  // the loss, not the 2500 ms time-out, ends the call
  // Joined before the test ends, since a thread still joinable at destruction ends the program;
  // the checks above are therefore non-fatal.
  dropper.join();
  EXPECT_EQ(nullptr, out);
}

TEST(VideoEquipmentErrorTexts, ListTheServicesCodes) {
  const auto& texts = VideoEquipmentController::errorTexts();
  EXPECT_EQ(6u, texts.size());
  // This text belongs to the id alone. In the alarm test the same id is logged with the message
  // the service sent, "too low".
  EXPECT_EQ("Minimum threshold out of range", texts.at(-1001));
  EXPECT_EQ("JVariant extraction failed", texts.at(-1003));
}

}  // namespace
