// Tests of the simulated process token: enabling and disabling, privileges not held, access and
// injected failures.
#include "platform/kernel/security.h"

#include <gtest/gtest.h>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "tests/support/KernelTest.h"

namespace {

class SecurityTest : public KernelTest {
 protected:
  void TearDown() override {
    // The reset comes before the base class teardown and ends what a test left behind in the
    // simulation, such as an enabled privilege or an injected failure, so that each test starts
    // from the defaults.
    kvtest::resetSystemSimulation();
    KernelTest::TearDown();
  }

  // AdjustTokenPrivileges with one privilege; the last error tells whether it was assigned.
  static BOOL adjust(HANDLE token, const char* name, bool enable) {
    // The count of 1 matches the single array entry. Its LUID is zero only until the lookup below
    // fills it in, and attributes of 0 ask for the privilege to be disabled.
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, enable ? SE_PRIVILEGE_ENABLED : 0}}};
    // EXPECT is used because ASSERT returns without a value and so can't stand in a function that
    // returns BOOL.
    EXPECT_TRUE(LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid));
    return AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
  }
};

TEST_F(SecurityTest, HeldPrivilegeIsEnabledAndDisabled) {
  HANDLE token = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  EXPECT_FALSE(kvtest::privilegeEnabled(SE_SHUTDOWN_NAME));
  // A non-zero error is planted first, so that ERROR_SUCCESS after the call must have been written
  // during adjust and isn't merely left over.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(adjust(token, SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(ERROR_SUCCESS, GetLastError());
  EXPECT_TRUE(kvtest::privilegeEnabled(SE_SHUTDOWN_NAME));
  EXPECT_FALSE(kvtest::privilegeEnabled(SE_DEBUG_NAME));
  EXPECT_TRUE(adjust(token, SE_SHUTDOWN_NAME, false));
  EXPECT_FALSE(kvtest::privilegeEnabled(SE_SHUTDOWN_NAME));
  EXPECT_TRUE(CloseHandle(token));
}

TEST_F(SecurityTest, PrivilegeNotHeldSucceedsWithNotAllAssigned) {
  kvtest::setPrivilegeHeld(SE_SHUTDOWN_NAME, false);
  HANDLE token = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  // The call returns TRUE although nothing was enabled, so a caller that checks the return value
  // alone would miss this case.
  EXPECT_TRUE(adjust(token, SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(ERROR_NOT_ALL_ASSIGNED, GetLastError());
  EXPECT_FALSE(kvtest::privilegeEnabled(SE_SHUTDOWN_NAME));
  EXPECT_TRUE(CloseHandle(token));
}

TEST_F(SecurityTest, Failures) {
  HANDLE token = 0;
  // The token lacks TOKEN_ADJUST_PRIVILEGES. The lookup inside adjust still succeeds, and only the
  // adjustment is denied.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_FALSE(adjust(token, SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_TRUE(CloseHandle(token));

  LUID luid{};
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
  EXPECT_EQ(ERROR_NO_SUCH_PRIVILEGE, GetLastError());
  // An event is an open handle of the wrong kind, so both calls below must check what a handle
  // refers to and not just that it exists.
  OwnedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  EXPECT_FALSE(OpenProcessToken(event, TOKEN_QUERY, &token));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_FALSE(adjust(event, SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST_F(SecurityTest, InjectedFailureOfEachCall) {
  HANDLE token = 0;
  LUID luid{};
  kvtest::failTokenCall(kvtest::TokenCall::OpenProcessToken, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
  // Passing ERROR_SUCCESS lifts the injected failure. The later steps need this: the open further
  // down must succeed, as must the lookup within adjust.
  kvtest::failTokenCall(kvtest::TokenCall::OpenProcessToken, ERROR_SUCCESS);

  kvtest::failTokenCall(kvtest::TokenCall::LookupPrivilegeValue, ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &luid));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  kvtest::failTokenCall(kvtest::TokenCall::LookupPrivilegeValue, ERROR_SUCCESS);

  // This failure stays set when the test body ends and is left to the reset in TearDown.
  kvtest::failTokenCall(kvtest::TokenCall::AdjustTokenPrivileges, ERROR_BUSY);
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  EXPECT_FALSE(adjust(token, SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(ERROR_BUSY, GetLastError());
  EXPECT_FALSE(kvtest::privilegeEnabled(SE_SHUTDOWN_NAME));
  EXPECT_TRUE(CloseHandle(token));
}

}  // namespace
