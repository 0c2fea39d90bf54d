// Tests of the version query: the target version, the size check and the test seam.
#include "platform/kernel/version.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/sysinfo_test_hooks.h"

namespace {

// A forced version or failure would stay in effect for later tests. TearDown also runs after a
// failed ASSERT, so the reset is not skipped.
class VersionTest : public testing::Test {
 protected:
  void TearDown() override { kvtest::resetSystemSimulation(); }
};

TEST_F(VersionTest, AnswersNt51UnlessATestSetsAnother) {
  OSVERSIONINFOA info{};
  // The caller states the structure's size before the call; Failures shows that one byte less is
  // refused.
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(VER_PLATFORM_WIN32_NT, info.dwPlatformId);
  EXPECT_EQ(5u, info.dwMajorVersion);
  EXPECT_EQ(1u, info.dwMinorVersion);

  // Its size field is 0, yet the answer must report the caller's size: the size is not copied from
  // the forced data.
  OSVERSIONINFOA forced{0, 4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS, "A"};
  kvtest::forceVersion(&forced);
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(sizeof info, info.dwOSVersionInfoSize);
  EXPECT_EQ(VER_PLATFORM_WIN32_WINDOWS, info.dwPlatformId);
  EXPECT_EQ(10u, info.dwMinorVersion);
  EXPECT_EQ(std::string("A"), info.szCSDVersion);
}

TEST_F(VersionTest, Failures) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info - 1;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());

  // The correct size again, so that the error can come only from the forced failure.
  info.dwOSVersionInfoSize = sizeof info;
  kvtest::failVersionQuery(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

}  // namespace
