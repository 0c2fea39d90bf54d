// Tests of the simulated window station and input desktop.
#include "platform/kernel/desktop.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sysinfo_test_hooks.h"

namespace {

class DesktopTest : public testing::Test {
 protected:
  // After the reset the count of open user objects must be zero, so a test that forgets to close a
  // handle fails here.
  void TearDown() override {
    kvtest::resetSystemSimulation();
    EXPECT_EQ(0u, kvtest::openUserObjectCount());
  }
};

DWORD sidLength(HWINSTA station) {
  BYTE sid[256];
  // Starts at a value other than 0, so that a length of 0 must have been written by the call.
  DWORD needed = 99;
  EXPECT_TRUE(GetUserObjectInformationA(station, UOI_USER_SID, sid, sizeof sid, &needed));
  return needed;
}

std::string nameOf(HANDLE object) {
  char name[256] = "";
  DWORD needed = 0;
  EXPECT_TRUE(GetUserObjectInformationA(object, UOI_NAME, name, sizeof name, &needed));
  // The reported size includes the closing zero.
  EXPECT_EQ(std::string(name).size() + 1, needed);
  return name;
}

TEST_F(DesktopTest, StationKnowsTheUserAndDesktopItsName) {
  const HWINSTA station = OpenWindowStationA("WinSta0", FALSE, MAXIMUM_ALLOWED);
  ASSERT_NE(0u, station);
  EXPECT_EQ("WinSta0", nameOf(station));
  EXPECT_GT(sidLength(station), 0u);
  // The change shows through the station handle that is already open: the SID query still succeeds
  // but now reports length 0.
  kvtest::setDesktop(false, "Winlogon");
  EXPECT_EQ(0u, sidLength(station));

  const HDESK desktop = OpenInputDesktop(0, FALSE, MAXIMUM_ALLOWED);
  ASSERT_NE(0u, desktop);
  EXPECT_EQ("Winlogon", nameOf(desktop));
  char small[4];
  DWORD needed = 0;
  EXPECT_FALSE(GetUserObjectInformationA(desktop, UOI_NAME, small, sizeof small, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // "Winlogon" has 8 characters and a closing zero, so 9 bytes are needed where 4 are offered.
  EXPECT_EQ(9u, needed);
  // A desktop has no user SID to give; that query belongs to the station.
  EXPECT_FALSE(GetUserObjectInformationA(desktop, UOI_USER_SID, small, sizeof small, &needed));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());

  EXPECT_TRUE(CloseDesktop(desktop));
  EXPECT_FALSE(CloseDesktop(desktop));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  // The closing calls check the kind of object. The station survives this attempt, so
  // CloseWindowStation succeeds next.
  EXPECT_FALSE(CloseDesktop(station));
  EXPECT_TRUE(CloseWindowStation(station));
}

TEST_F(DesktopTest, CurrentStationCannotBeClosed) {
  const HWINSTA original = GetProcessWindowStation();
  ASSERT_NE(0u, original);
  const HWINSTA station = OpenWindowStationA("WinSta0", FALSE, MAXIMUM_ALLOWED);
  ASSERT_TRUE(SetProcessWindowStation(station));
  EXPECT_EQ(station, GetProcessWindowStation());
  EXPECT_FALSE(CloseWindowStation(station));
  EXPECT_EQ(ERROR_BUSY, GetLastError());
  // Going back to the original station releases the other one, which can then be closed. The
  // original is current again and so refuses to close.
  ASSERT_TRUE(SetProcessWindowStation(original));
  EXPECT_TRUE(CloseWindowStation(station));
  EXPECT_FALSE(CloseWindowStation(original));

  EXPECT_EQ(0u, OpenWindowStationA("Service-0x0-3e7$", FALSE, MAXIMUM_ALLOWED));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  // The forced error must reach the caller as the last error, with 0 as the handle.
  kvtest::failDesktopCall(kvtest::DesktopCall::OpenInputDesktop, ERROR_ACCESS_DENIED);
  EXPECT_EQ(0u, OpenInputDesktop(0, FALSE, MAXIMUM_ALLOWED));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

}  // namespace
