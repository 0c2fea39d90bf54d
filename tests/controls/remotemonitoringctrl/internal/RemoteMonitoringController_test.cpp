// Tests of RemoteMonitoringController against a fake remote monitoring service on loopback: the
// exact request of every operation, the results and log lines of failures and the reboot codes.
#include "controls/remotemonitoringctrl/internal/RemoteMonitoringController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedControllerTest.h"

namespace {

using R = RemoteMonitoringController;

// One operation as the loops below drive it: a call with fixed arguments beside the exact text it
// must send. A new operation needs only a row in operations() to be covered by the tests for no
// link, success and failure.
struct Operation {
  const char* name;  // the RPC function
  // The text pointer goes in by reference so that a read can set it. The setters ignore it, and
  // the tests check that the caller's value is then unchanged.
  std::function<int32_t(R&, char*&)> call;
  const char* request;
  // True where a positive answer must come back as text, false where only the return code counts.
  bool readsText;
};

const std::vector<Operation>& operations() {
  // Built once, on first use. Row order is call order, and so also the order in which the requests
  // must arrive. Requests name their parameters in reverse: setTime(2006, 10, 3, 14, 5) is sent
  // with iMinute=5 first and iYear=2006 last.
  static const std::vector<Operation> all = {
      {"readModuleInfos", [](R& r, char*& out) { return r.readModuleInfos(out); }, "readModuleInfos()", true},
      {"readTime", [](R& r, char*& out) { return r.readTime(out); }, "readTime()", true},
      {"readSystemId", [](R& r, char*& out) { return r.readSystemId(out); }, "readSystemId()", true},
      {"readAlarmSettings", [](R& r, char*& out) { return r.readAlarmSettings(out); }, "readAlarmSettings()", true},
      {"readAlarms", [](R& r, char*& out) { return r.readAlarms(out); }, "readAlarms()", true},
      {"readStats", [](R& r, char*& out) { return r.readStats(out); }, "readStats()", true},
      {"readSoftAlarms", [](R& r, char*& out) { return r.readSoftAlarms(out); }, "readSoftAlarms()", true},
      {"readAlarmThresholds", [](R& r, char*& out) { return r.readAlarmThresholds(out); }, "readAlarmThresholds()",
       true},
      {"setTime", [](R& r, char*&) { return r.setTime(2006, 10, 3, 14, 5); },
       "setTime(iMinute=5, iHour=14, iDay=3, iMonth=10, iYear=2006)", false},
      {"setSystemId", [](R& r, char*&) { return r.setSystemId("site \"7\""); },
       "setSystemId(szSystemId=\"site \\\"7\\\"\")", false},
      {"setBoardId", [](R& r, char*&) { return r.setBoardId(7); }, "setBoardId(szBoardId=7)", false},
      {"setAlarmSettings", [](R& r, char*&) { return r.setAlarmSettings(true, false, true, false); },
       "setAlarmSettings(bMinorRelayEnabled=true, bMajorRelayEnabled=false, bCriticalRelayEnabled=true, "
       "bAlarmSoundEnabled=false)",
       false},
      {"setAlarmLevels", [](R& r, char*&) { return r.setAlarmLevels("Fan", "major"); }, "setAlarmLevels(Fan=\"major\")",
       false},
      {"setAlarmThresholds", [](R& r, char*&) { return r.setAlarmThresholds("Volt", -1.5, 12.25); },
       "setAlarmThresholds(Volt_LowLimit=-1.5, Volt_HighLimit=12.25)", false},
      {"setSoftAlarmEnabled", [](R& r, char*&) { return r.setSoftAlarmEnabled("Door", false); },
       "setSoftAlarmEnabled(Door=false)", false},
      {"setSoftAlarmThresholds", [](R& r, char*&) { return r.setSoftAlarmThresholds("Temp", 5, 60); },
       "setSoftAlarmThresholds(Temp_LowLimit=5, Temp_HighLimit=60)", false},
      {"acknowledgeSoftAlarm", [](R& r, char*&) { return r.acknowledgeSoftAlarm("Temp"); },
       "acknowledgeSoftAlarm(Temp=true)", false},
      {"reboot", [](R& r, char*&) { return r.reboot(); }, "reboot()", false},
  };
  return all;
}

class RemoteMonitoringControllerTest : public ScriptedControllerTest<R> {};

TEST_F(RemoteMonitoringControllerTest, StartsWithTheDefaultConnection) {
  // A separate controller, so that nothing set on the fixture's own one can hide a default.
  R defaults(nullptr);
  EXPECT_EQ("localhost", defaults.getHost());
  EXPECT_EQ(31337, defaults.getPort());
  EXPECT_EQ(2500, defaults.getTimeOut());
  EXPECT_FALSE(defaults.getBlocking());
  EXPECT_EQ(0, defaults.getLinkState());
}

TEST_F(RemoteMonitoringControllerTest, WithoutALinkEveryOperationGivesMinusOneSilently) {
  // Run in two states, never connected and disconnected again, which must look the same to a
  // caller.
  const auto check = [&] {
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    for (const Operation& operation : operations()) {
      SCOPED_TRACE(operation.name);
      // Starts as null, so a pointer set without a link would show.
      char* out = nullptr;
      EXPECT_EQ(-1, operation.call(*controller, out));
      EXPECT_EQ(nullptr, out);
    }
    // Other threads (the fake service's) may log; the controller may not.
    EXPECT_TRUE(capture->linesContaining("Controller|").empty());
    // Searches by message text too, whatever class name stands before the bar.
    EXPECT_TRUE(capture->linesContaining("JRPC call").empty());
  };
  check();  // before connect
  connect();
  controller->disconnect();
  check();
  // Covers both rounds: neither the refused calls nor connecting itself left a request at the
  // service.
  EXPECT_TRUE(service->peer.lines().empty());
}

TEST_F(RemoteMonitoringControllerTest, EveryOperationSendsItsRequestAndTakesAPositiveAnswer) {
  connect();
  // One answer serves every operation. Its _err_0_ fields do not make a call fail, and it has no
  // Error field, which reboot would report as a failure.
  service->answerWith("OK szSystemId=\"north\", _err_0_id=-5, _err_0_msg=\"m\", _err_0_name=\"n\"");
  std::vector<std::string> expected;
  for (const Operation& operation : operations()) {
    SCOPED_TRACE(operation.name);
    char* out = nullptr;
    ASSERT_EQ(0, operation.call(*controller, out));
    // A returned text belongs to the caller and is freed with delete[]. For the setters this holds
    // null, which is harmless.
    const std::unique_ptr<char[]> owned(out);
    if (operation.readsText)
      EXPECT_STREQ("szSystemId=\"north\", _err_0_id=-5, _err_0_msg=\"m\", _err_0_name=\"n\"", out);
    else
      EXPECT_EQ(nullptr, out);
    expected.push_back(operation.request);
  }
  // Comparing the whole list at the end also catches repeated, extra or reordered requests.
  EXPECT_EQ(expected, service->peer.lines());
}

TEST_F(RemoteMonitoringControllerTest, AFailedCallGivesMinusTwoAndTwoLogLines) {
  connect();
  service->answerWith("FAILED unit busy");
  for (const Operation& operation : operations()) {
    SCOPED_TRACE(operation.name);
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    // A non-null start value shows that a failed call neither clears nor replaces the caller's
    // pointer. The check below compares addresses, not characters.
    char untouched[] = "untouched";
    char* out = untouched;
    EXPECT_EQ(-2, operation.call(*controller, out));
    EXPECT_EQ(untouched, out);
    const auto lines = capture->lines();
    // Stops the test before size() - 2 could wrap around. Other lines may come first, so only the
    // last two are examined: the caught exception at level 10, then the controller's own line at
    // level 11.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(10, lines[lines.size() - 2].level);
    EXPECT_NE(std::string::npos, lines[lines.size() - 2].line.find("Exception CATCH|")) << lines[0].line;
    EXPECT_EQ(11, lines.back().level);
    EXPECT_EQ("class RemoteMonitoringController|" + service->failureLine(operation.name, "FAILED unit busy"),
              lines.back().line);
  }
}

TEST_F(RemoteMonitoringControllerTest, RebootTellsTheReportedErrorsApart) {
  connect();
  // Without an Error field the reboot succeeds, whatever other fields arrive. kCannotReboot needs
  // the exact text: one added "!" already gives kRebootError, and so does an empty Error.
  const struct {
    const char* answer;
    int32_t result;
  } cases[] = {
      {"OK ", 0},
      {"OK Other=\"x\"", 0},
      {"OK Error=\"This TPX type cannot reboot by remote control\"", R::kCannotReboot},
      {"OK Error=\"This TPX type cannot reboot by remote control!\"", R::kRebootError},
      {"OK Error=\"\"", R::kRebootError},
      {"OK Error=\"watchdog busy\"", R::kRebootError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    service->answerWith(c.answer);
    EXPECT_EQ(c.result, controller->reboot());
  }
}

TEST_F(RemoteMonitoringControllerTest, AnAnswerLaterThanTheTimeOutFails) {
  ScopedLogCapture capture;
  controller->setTimeOut(200);
  connect();
  // The answer is due after 600 ms and the time-out is 200 ms, so the call must give up while the
  // answer is still pending.
  service->answerWith("OK late", 600);
  const auto start = Clock::now();
  EXPECT_EQ(-2, controller->setBoardId(1));
  EXPECT_LT(elapsedMs(start), kBoundMs);
  EXPECT_EQ(1u, capture->linesContaining(service->failureLine("setBoardId", "Time out!")).size());
}

TEST_F(RemoteMonitoringControllerTest, ALinkLostDuringACallFails) {
  connect();
  // No answer is scripted, so only the lost link or the time-out can end the call.
  service->answerWith(std::nullopt);
  // readStats blocks the test's thread, so a second thread has to cut the link. It waits for the
  // request first, which places the loss in the middle of the call.
  std::thread dropper([this] {
    if (service->peer.waitForLines(1)) service->peer.dropConnection();
  });
  char* out = nullptr;
  const auto start = Clock::now();
  EXPECT_EQ(-2, controller->readStats(out));
  EXPECT_LT(elapsedMs(start), 2000);  // the loss, not the 2500 ms time-out, ends the call
  // The thread uses the fixture and must end before it does; destroying an unjoined std::thread
  // would also terminate the program. The checks above are EXPECTs, so a failure there still
  // reaches this line.
  dropper.join();
  EXPECT_EQ(nullptr, out);
}

}  // namespace
