// The operating-system codes by version, the processor speed from the registry and disk space.
#include "kvactivexctrl/pictor/internal/base/SystemQueries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/kernel/sysinfo_test_hooks.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_hooks.h"

namespace {

// Compares three system queries with known conditions: a forced operating-system version, a
// registry kept in a temporary folder, and the real temporary folder's disk. The forced version
// and the registry store are shared by the whole process, so the tests that change them put them
// back at the end.
TEST(SystemQueries, OperatingSystemCodeByVersion) {
  // The platform is decisive before the numbers are: minor version 10 separates 98 from 95, NT
  // below major version 5 gives 4, NT 5.1 gives 2000, and NT 6.0 gives 0 as a version without a
  // code.
  const struct {
    DWORD platform, major, minor;
    LONG code;
  } cases[] = {{VER_PLATFORM_WIN32s, 3, 1, 32},         {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 95},
               {VER_PLATFORM_WIN32_WINDOWS, 3, 95, 95}, {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 98},
               {VER_PLATFORM_WIN32_NT, 3, 51, 4},       {VER_PLATFORM_WIN32_NT, 4, 0, 4},
               {VER_PLATFORM_WIN32_NT, 5, 1, 2000},     {VER_PLATFORM_WIN32_NT, 6, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
    OSVERSIONINFOA version{};
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    kvtest::forceVersion(&version);
    EXPECT_EQ(c.code, operatingSystemCode());
  }
  // A failed query answers -1, which keeps it apart from the 0 of a version without a code.
  kvtest::failVersionQuery(ERROR_ACCESS_DENIED);
  EXPECT_EQ(-1, operatingSystemCode());
  kvtest::resetSystemSimulation();
}

TEST(SystemQueries, ProcessorSpeedIsTheRegisteredDword) {
  std::random_device random;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("systemqueries_" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  kvtest::resetRegistry(dir.string());
  EXPECT_EQ(0, processorSpeed());
  HKEY key = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Hardware\\Description\\System\\CentralProcessor\\0", 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const char text[] = "fast";
  RegSetValueExW(key, u"~MHz", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  EXPECT_EQ(0, processorSpeed()) << "a value of another type is not a speed";
  const DWORD mhz = 933;
  // Writing the same value name again replaces both type and data, so the rejected text becomes a
  // number that is accepted.
  RegSetValueExW(key, u"~MHz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mhz), sizeof mhz);
  RegCloseKey(key);
  EXPECT_EQ(933, processorSpeed());
  kvtest::resetRegistry("");  // back to the store the environment names
  std::filesystem::remove_all(dir);
}

TEST(SystemQueries, DiskFreeSpaceOfAFolder) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  // Either form may give a nonzero answer, and one is enough. For a folder that does not exist,
  // both must give 0.
  EXPECT_TRUE(diskFreeSpace(folder.c_str(), false) != 0 || diskFreeSpace(folder.c_str(), true) != 0);
  EXPECT_EQ(0, diskFreeSpace("/no/such/folder/at/all", false));
  EXPECT_EQ(0, diskFreeSpace("/no/such/folder/at/all", true));
}

}  // namespace
