// Tests of getOSVersion through the platform's version query.
#include "kvapi/kvutils/core/OSVersionQuery.h"

#include <gtest/gtest.h>

#include "kvapi/kvutils/base/JError.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "platform/kernel/version.h"

namespace {

TEST(OSVersionQuery, GetOSVersionReadsTheSystemsVersion) {
  // Platform and version choose the result together. NT 5.1 gives 5 and NT 4.0 gives 4, but NT 6.0
  // is also expected to give 4, so the result is not simply the major number.
  const struct {
    DWORD platform, major, minor;
    int expected;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 1, 5},        {VER_PLATFORM_WIN32_NT, 4, 0, 4},       {VER_PLATFORM_WIN32_NT, 6, 0, 4},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 98}, {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 95}, {VER_PLATFORM_WIN32s, 3, 1, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
    const OSVERSIONINFOA answer{0, c.major, c.minor, 0, c.platform, ""};
    kvtest::forceVersion(&answer);
    EXPECT_EQ(c.expected, getOSVersion());
  }
  // A version query that fails must give -1, which no row above uses.
  kvtest::failVersionQuery(ERROR_ACCESS_DENIED);
  EXPECT_EQ(-1, getOSVersion());
  // The reset ends the forced failure; the simulation's default version must then map to 5.
  kvtest::resetSystemSimulation();
  EXPECT_EQ(5, getOSVersion());
}

}  // namespace
