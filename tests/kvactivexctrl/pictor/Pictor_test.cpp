// The display control library's entry: its setting is read once per load, and a missing setting
// is logged as one CATCH record per load without failing the load. The library logs through its
// own log, configured here to write into a directory of files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/com/base/Utf8.h"
#include "platform/com/runtime/apartment.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_hooks.h"
#include "platform/winmm/test_hooks.h"

namespace {

void setText(HKEY key, const char16_t* name, const std::u16string& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}
void setNumber(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}
HKEY createKey(const char16_t* path) {
  HKEY key = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  return key;
}

class PictorEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("pictor_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) dir = candidate;
    }
    ASSERT_FALSE(dir.empty());
    kvtest::resetRegistry((dir / "registry").string());
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const HKEY output = createKey(u"SOFTWARE\\Korvane\\Log\\Test");
    setText(output, u"Type", u"File");
    setNumber(output, u"AllowMultiple", 1);
    setText(output, u"LogDirectory", kvcom::fromUtf8((dir / "log").string()));
    setNumber(output, u"WarnLevel", 0xFFFFFFFFu);
    setText(output, u"Format", u"%l|%f|%c|%m\n");
    RegCloseKey(output);
  }
  void TearDown() override {
    CoUninitialize();
    kvtest::resetRegistry((dir / "registry").string());
    std::filesystem::remove_all(dir);
  }

  // Whether an earlier test of this process keeps the library loaded (the member tests do, as a
  // host does): its load step then does not run again here.
  static bool loadedAlready() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
      if (line.find(KV_PICTOR_LIBRARY) != std::string::npos) return true;
    return false;
  }

  // The library's log core (its copy of the base utilities keeps it for lines logged during
  // static destruction) stays allocated after the library is unloaded; the leak checker is
  // told to ignore what the load and unload allocate.
  static void loadAndUnload() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    const HMODULE pictor = LoadLibraryA(KV_PICTOR_LIBRARY);
    EXPECT_NE(0u, pictor);
    if (pictor != 0) FreeLibrary(pictor);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }

  // The logged lines that contain `text`, from every file of the log directory.
  std::vector<std::string> loggedLines(const std::string& text) const {
    std::vector<std::string> found;
    if (!std::filesystem::exists(dir / "log")) return found;
    for (const auto& file : std::filesystem::directory_iterator(dir / "log")) {
      std::ifstream input(file.path());
      for (std::string line; std::getline(input, line);)
        if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  std::filesystem::path dir;
};

TEST_F(PictorEntryTest, MissingSettingIsOneCatchRecordPerLoad) {
  if (loadedAlready()) GTEST_SKIP() << "the library stays loaded from an earlier test of this process; run alone";
  loadAndUnload();
  loadAndUnload();
  const std::vector<std::string> caught = loggedLines("Exception CATCH");
  ASSERT_EQ(2u, caught.size());
  EXPECT_EQ(0u, caught[0].find("50|kvactivexctrl\\pictor\\Pictor|Exception CATCH|")) << caught[0];
}

TEST_F(PictorEntryTest, PresentSettingIsReadWithoutARecord) {
  if (loadedAlready()) GTEST_SKIP() << "the library stays loaded from an earlier test of this process; run alone";
  const HKEY settings = createKey(u"Software\\Korvane\\ActiveXControl\\Pictor");
  setNumber(settings, u"NumberOfRejectedChannels", 2);
  RegCloseKey(settings);
  loadAndUnload();
  EXPECT_TRUE(loggedLines("Exception CATCH").empty());
}

TEST_F(PictorEntryTest, RaisesTheTimerResolutionWhileLoaded) {
  if (loadedAlready()) GTEST_SKIP() << "the library stays loaded from an earlier test of this process; run alone";
  const uint32_t before = kvtest::timePeriodsInForce();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  const HMODULE pictor = LoadLibraryA(KV_PICTOR_LIBRARY);
  ASSERT_NE(0u, pictor);
  EXPECT_EQ(before + 1, kvtest::timePeriodsInForce());
  FreeLibrary(pictor);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  EXPECT_EQ(before, kvtest::timePeriodsInForce());
}

}  // namespace
