// Tests of the shutdown simulator: the privilege it needs, its configured answers, what it
// records, and the delivery of the shutdown event to the console control handlers.
#include "platform/kernel/shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/security.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "tests/support/KernelTest.h"

namespace {

using kvtest::ShutdownCall;
using kvtest::ShutdownOutcome;

// Real time in milliseconds. Tests that run at a time scale of 1000 multiply it by 1000, so
// 10,000,000 simulated ms still means 10 real seconds.
constexpr DWORD kBoundMs = 10000;

// What the two handlers saw: 'E' (earlier installed) and 'L' (later installed) per event.
std::mutex seenMutex;
// Handlers append under seenMutex, and tests read through seenSoFar, which takes the same lock.
std::string seen;
// Auto-reset events, made anew for each test: a successful wait uses up the signal of one handler
// run.
HANDLE earlierRan = 0;
HANDLE laterRan = 0;
std::atomic<bool> laterHandles{false};

// The letter is appended before the event is set, so a test woken by earlierRan is sure to find it
// in seen. Returning FALSE declares the event unhandled.
BOOL earlierHandler(DWORD event) {
  {
    std::lock_guard hold(seenMutex);
    seen += event == CTRL_SHUTDOWN_EVENT ? "E" : "?";
  }
  SetEvent(earlierRan);
  return FALSE;
}

// The result decides whether the event travels on: FALSE passes it to the handler installed before
// this one, while TRUE ends the delivery here.
BOOL laterHandler(DWORD event) {
  {
    std::lock_guard hold(seenMutex);
    seen += event == CTRL_SHUTDOWN_EVENT ? "L" : "?";
  }
  SetEvent(laterRan);
  return laterHandles ? TRUE : FALSE;
}

std::string seenSoFar() {
  std::lock_guard hold(seenMutex);
  return seen;
}

class ShutdownTest : public KernelTest {
 protected:
  // The events, the text and the flag are made ready before the handlers are installed, since a
  // handler uses all of them. The order of installation matters too: the later handler is called
  // first, which is why the tests expect 'L' ahead of 'E'.
  void SetUp() override {
    KernelTest::SetUp();
    earlierRan = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    laterRan = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    seen.clear();
    laterHandles = false;
    ASSERT_TRUE(SetConsoleCtrlHandler(earlierHandler, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(laterHandler, TRUE));
  }

  void TearDown() override {
    // The reset must come first. It joins a delivery in progress, so no handler can be running
    // when the handlers are removed and the events they set are closed.
    kvtest::resetSystemSimulation();
    EXPECT_TRUE(SetConsoleCtrlHandler(laterHandler, FALSE));
    EXPECT_TRUE(SetConsoleCtrlHandler(earlierHandler, FALSE));
    CloseHandle(earlierRan);
    CloseHandle(laterRan);
    KernelTest::TearDown();
  }

  // The privilege stays enabled after the token handle is closed, which the tests rely on. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  static void enableShutdownPrivilege() {
    HANDLE token = 0;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr));
    CloseHandle(token);
  }
};

TEST_F(ShutdownTest, NeedsTheShutdownPrivilege) {
  // The simulator is told to accept, so the refusal below can come only from the privilege, which
  // this test never enables.
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptSilently);
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0x00040000));
  EXPECT_EQ(ERROR_PRIVILEGE_NOT_HELD, GetLastError());
  // A refused request is recorded as well, marked as not accepted.
  const auto requests = kvtest::shutdownRequests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_FALSE(requests[0].accepted);
  EXPECT_EQ(EWX_REBOOT | EWX_FORCE, requests[0].flags);
}

TEST_F(ShutdownTest, RefusedByDefaultOrWithTheConfiguredError) {
  enableShutdownPrivilege();
  // No outcome has been configured yet, so this is the default refusal.
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  kvtest::setShutdownOutcome(ShutdownCall::InitiateSystemShutdownEx, ShutdownOutcome::Refuse, 0, ERROR_BUSY);
  EXPECT_FALSE(InitiateSystemShutdownExA(nullptr, nullptr, 0, TRUE, TRUE, 0x80010002));
  EXPECT_EQ(ERROR_BUSY, GetLastError());
  // A remote machine name fails with its own error in place of the configured ERROR_BUSY, and
  // leaves no record: three calls are made here, but the final count is 2.
  char remote[] = "\\\\other";
  EXPECT_FALSE(InitiateSystemShutdownExA(remote, nullptr, 0, TRUE, TRUE, 0));
  EXPECT_EQ(ERROR_BAD_NETPATH, GetLastError());
  EXPECT_EQ(2u, kvtest::shutdownRequests().size());
}

TEST_F(ShutdownTest, AcceptedRequestIsOnlyRecorded) {
  enableShutdownPrivilege();
  kvtest::setShutdownOutcome(ShutdownCall::InitiateSystemShutdownEx, ShutdownOutcome::AcceptSilently);
  EXPECT_TRUE(InitiateSystemShutdownExA(nullptr, nullptr, 0, TRUE, TRUE, 0x80010002));
  const auto requests = kvtest::shutdownRequests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(ShutdownCall::InitiateSystemShutdownEx, requests[0].call);
  EXPECT_EQ(0x80010002u, requests[0].reason);
  EXPECT_EQ(0u, requests[0].timeout);
  EXPECT_TRUE(requests[0].forceAppsClosed);
  EXPECT_TRUE(requests[0].reboot);
  EXPECT_TRUE(requests[0].accepted);
  // At a scale of 100 the wait of 1000 ms below takes about 10 real milliseconds, which keeps the
  // check that nothing arrives short.
  kvtest::setTimeScale(100);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(earlierRan, 1000));
  EXPECT_EQ("", seenSoFar());
}

TEST_F(ShutdownTest, EventReachesTheHandlersLatestFirstAfterTheDelay) {
  enableShutdownPrivilege();
  kvtest::setTimeScale(1000);
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptAndSignal, 5000);
  ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0));
  // The earlier handler runs last, so its signal means that both letters are in place and "LE" can
  // be compared without a further wait.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(earlierRan, kBoundMs * 1000));
  EXPECT_EQ("LE", seenSoFar());

  // This uses up the signal from the first delivery. Left set, it would satisfy the second wait on
  // laterRan before the second event had arrived.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(laterRan, 0));
  // From here on the later handler claims the event, so the second delivery adds "L" alone and the
  // text grows from "LE" to "LEL".
  laterHandles = true;
  ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(laterRan, kBoundMs * 1000));
  // Without the join, a wrongly forwarded event could still add its "E" after the comparison.
  kvtest::resetSystemSimulation();  // joins the delivery
  EXPECT_EQ("LEL", seenSoFar());
}

TEST_F(ShutdownTest, ResetCancelsADeliveryStillWaiting) {
  enableShutdownPrivilege();
  // The delay is an hour, so the test can end promptly only if the reset cuts the waiting delivery
  // short. The reset also empties the list of requests.
  kvtest::setShutdownOutcome(ShutdownCall::ExitWindowsEx, ShutdownOutcome::AcceptAndSignal, 3600 * 1000);
  ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  kvtest::resetSystemSimulation();
  EXPECT_EQ("", seenSoFar());
  EXPECT_TRUE(kvtest::shutdownRequests().empty());
}

}  // namespace
