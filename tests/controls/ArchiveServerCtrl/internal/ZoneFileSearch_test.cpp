#include "controls/ArchiveServerCtrl/internal/ZoneFileSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

#include "controls/ArchiveServerCtrl/internal/TimeZone.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/jtime/LocalZone.h"
#include "platform/kernel/thread.h"
#include "platform/registry/test_hooks.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackedZone.h"
#include "tests/support/ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

// A registry and a folder tree of the test's own: root/install, root/cwd/run (the current
// directory during the test) and root/cwd.
class ZoneFileSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    root = fs::temp_directory_path() /
           ("kv-zonesearch-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    fs::create_directories(root / "registry");
    fs::create_directories(root / "install");
    fs::create_directories(root / "cwd" / "run");
    registryDir.emplace("KV_REGISTRY_DIR", (root / "registry").string().c_str());
    kvtest::resetRegistry((root / "registry").string());
    previousDirectory = fs::current_path();
    fs::current_path(root / "cwd" / "run");
    setStartZone();
  }
  // The zone in force before a search: UT, named Test/Start.
  static void setStartZone() {
    const std::vector<uint8_t> start = packZones({PackedZone{"Test/Start", {}, {}, {{0, 0, false}}, "S"}});
    setTimeZoneFromMemory("Test/Start", start.data(), start.size(), nullptr);
  }
  void TearDown() override {
    fs::current_path(previousDirectory);
    kvtest::resetRegistry("");
    registryDir.reset();
    fs::remove_all(root);
    LocalZone::resetForTests();
  }

  void setInstallPath(const std::string& folder) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\SDK", KEY_ALL_ACCESS);
    key.setString("InstallPath", folder.c_str());
  }
  static void writeZoneFile(const fs::path& folder, const std::vector<PackedZone>& zones) {
    const std::vector<uint8_t> bytes = packZones(zones);
    std::ofstream out(folder / "zoneinfo.pak", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string noon2021() {
    std::string text;
    toLocalText(JTime::fromTimeT(1625140800), text);  // 2021-07-01 12:00 UTC
    return text;
  }

  fs::path root;
  fs::path previousDirectory;
  std::optional<ScopedEnv> registryDir;
};

}  // namespace

TEST_F(ZoneFileSearchTest, InstallPathComesFirstAndFixesTheFile) {
  writeZoneFile(root / "install", {fixedZone()});
  writeZoneFile(root / "cwd" / "run", {centralZone()});
  setInstallPath((root / "install").string());  // no trailing separator

  ZoneFileSearch search;
  search.setZone("Test/Plus5", nullptr);
  EXPECT_EQ("07/01/2021 17:00:00.000000", noon2021());
  EXPECT_EQ((root / "install").string() + "\\zoneinfo.pak", search.zoneFilePath());

  // Later zones come from the same file, even when it lacks them.
  search.setZone("Test/Central", nullptr);
  EXPECT_EQ("Etc/UTC", getTimeZone());
  EXPECT_EQ("07/01/2021 17:00:00.000000", noon2021());
}

TEST_F(ZoneFileSearchTest, WithoutInstallPathTheCurrentDirectoryIsUsed) {
  writeZoneFile(root / "cwd" / "run", {centralZone()});
  ScopedLogCapture capture(0xFFFFFFFFu, "%c: %m");
  ZoneFileSearch search;
  search.setZone("Test/Central", nullptr);
  EXPECT_EQ("07/01/2021 14:00:00.000000", noon2021());
  const auto warning = capture->linesContaining("Could no retrieve the SDK installation path: ");
  ASSERT_EQ(1u, warning.size());
  EXPECT_EQ(9, warning[0].level);
  EXPECT_FALSE(capture->linesContaining("Exception CATCH").empty());
}

TEST_F(ZoneFileSearchTest, FoldersWithoutTheFileAreSkippedAndTheZoneStillLoads) {
  setInstallPath((root / "install").string() + "/");
  writeZoneFile(root / "cwd", {fixedZone(), centralZone()});
  ScopedLogCapture capture(0xFFFFFFFFu, "%c: %m");
  ZoneFileSearch search;
  search.setZone("Test/Central", nullptr);
  EXPECT_EQ("Test/Central", getTimeZone());
  EXPECT_EQ("07/01/2021 14:00:00.000000", noon2021());
  EXPECT_EQ(2u, capture->linesContaining("Exception CATCH").size());  // install and current folders
  EXPECT_EQ(1u, capture->linesContaining("Local time set to 'Test/Central'.").size());
}

// The name is current before any file is read; the rules in force stay.
TEST_F(ZoneFileSearchTest, NoZoneFileAnywhereTakesTheNameAndKeepsTheRules) {
  ZoneFileSearch search;
  search.setZone("Test/Central", nullptr);
  EXPECT_EQ("", search.zoneFilePath());
  EXPECT_EQ("Test/Central", getTimeZone());
  EXPECT_EQ("07/01/2021 12:00:00.000000", noon2021());  // still Test/Start
}

// A search given its library's folder looks there (a build tree) and in the installation's data
// folder relative to it, after the current directory and its parent.
TEST_F(ZoneFileSearchTest, TheLibraryFolderAndTheInstalledDataFolderComeAfterTheCurrentDirectory) {
  const fs::path library = root / "lib" / "korvane";
  const fs::path data = (library / KV_DATA_FROM_LIBRARIES).lexically_normal();
  struct Case {
    const char* name;
    std::vector<fs::path> folders;  // where zone files are, the first holding Test/Central
    fs::path expected;
  };
  const Case cases[] = {
      {"installed data folder only", {data}, data},
      {"library folder first", {library, data}, library},
      {"current directory first", {root / "cwd" / "run", library}, root / "cwd" / "run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(library);
    fs::remove_all(data);
    fs::remove(root / "cwd" / "run" / "zoneinfo.pak");
    fs::create_directories(library);  // the library is there
    setStartZone();
    for (const fs::path& folder : c.folders) {
      fs::create_directories(folder);
      writeZoneFile(folder, {folder == c.folders.front() ? centralZone() : fixedZone()});
    }
    ZoneFileSearch search(library.string());
    search.setZone("Test/Central", nullptr);
    EXPECT_EQ("07/01/2021 14:00:00.000000", noon2021());
    std::string found = search.zoneFilePath();
    std::replace(found.begin(), found.end(), '\\', '/');
    EXPECT_EQ((c.expected / "zoneinfo.pak").string(), fs::path(found).lexically_normal().string());
  }
}
