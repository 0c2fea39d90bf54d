// Tests of the rotating log file output: the file bound, pruning of the directory, file names,
// and the output configured under SOFTWARE\Korvane\Log.
#include "kvapi/kvutils/base/JRotatingLogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/PosixTzRule.h"
#include "platform/kernel/test_hooks.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

// The single output sub-key used by this file's tests; the name "Out" has no meaning of its own.
constexpr const char* kOutputKey = "SOFTWARE\\Korvane\\Log\\Out";
constexpr size_t kNameLength = 62;  // the longest file name, without the separator before it
// Three such files make 1800 KB, which lies between the bounds of 1 MB and 2 MB used in the
// pruning test.
constexpr uint64_t kOldFileSize = 600 * 1024;

using Values = std::function<void(JSystemRegistryKey& key)>;

// One log file as found on disk, with its name taken apart so that tests can check the base name
// and the time separately.
struct OpenedFile {
  std::string name;
  std::string base;  // the base name as the file name holds it
  JTime opened;      // the local time of the name, as UTC
  std::string content;
};

// Tests build an output, either from the registry or directly, write lines to it, let it go so
// that its file is closed, and then read the directory back through openedFiles.
class JRotatingLogFileTest : public FileSystemTest {
 protected:
  void SetUp() override {
    kvtest::setDebugOutputEcho(false);
    // Drops a log left by an earlier test before the directories for this one are set up.
    JLog::destroy();
    FileSystemTest::SetUp();
  }
  void TearDown() override {
    // Has to come before the base class cleans up, so that no output still holds a file open in
    // the test's directory.
    JLog::destroy();
    FileSystemTest::TearDown();
  }

  // Replaces the sub-key kOutputKey by one holding `values`.
  static void configure(const Values& values) {
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, kOutputKey);
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, kOutputKey, KEY_ALL_ACCESS);
    values(key);
  }
  // The output built from kOutputKey holding LogDirectory `directory` and `values`.
  static std::unique_ptr<JRotatingLogFile> configured(const std::string& directory, const Values& values) {
    // LogDirectory is set first, so `values` could still replace it.
    configure([&](JSystemRegistryKey& k) {
      k.setString("LogDirectory", directory.c_str());
      values(k);
    });
    JSystemRegistryKey key;
    key.open(HKEY_LOCAL_MACHINE, kOutputKey, KEY_READ, false);
    // The key is closed when this function returns, so the output has to read all its values in
    // the constructor.
    return std::make_unique<JRotatingLogFile>(key);
  }

  // Writes `count` lines of `size` bytes each, CR LF included.
  static void writeLines(JRotatingLogFile& output, size_t size, int count) {
    // `size` must be at least 2; a smaller value would wrap around, as the subtraction is
    // unsigned.
    const std::string line = std::string(size - 2, 'x') + "\r\n";
    // Calls write directly, so neither the level mask nor the pattern changes the number of bytes
    // that reach the file.
    for (int i = 0; i < count; ++i) output.write(8, line.c_str(), "f.cpp", 1);
  }

  // The files of `directory` named as the output names them, in the order they were opened.
  static std::vector<OpenedFile> openedFiles(const fs::path& directory) {
    // The base part is greedy and may hold underscores itself; the seven number fields after it
    // are matched from the end of the name. The last field has no fixed width.
    static const std::regex name(R"(KV_Log_(.*)_(\d\d)_(\d\d)_(\d{4})_(\d\d)_(\d\d)_(\d\d)_(\d+)\.log)");
    std::vector<OpenedFile> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
      const std::string text = entry.path().filename().string();
      std::smatch m;
      // Leaves out files the tests place themselves, such as KV_Log_a.log, which have no time in
      // their name.
      if (!std::regex_match(text, m, name)) continue;
      const JLocalSplitTime opened(std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]),
                                   std::stoi(m[7]), std::stoi(m[8]));
      files.push_back({text, m[1], opened, readFile(entry.path())});
    }
    // The directory iterator gives no particular order, so the time in the name decides. Comparing
    // names would not do, because the year is not their first field.
    std::sort(files.begin(), files.end(),
              [](const OpenedFile& a, const OpenedFile& b) { return a.opened.value < b.opened.value; });
    return files;
  }
  static std::set<std::string> fileNames(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(JRotatingLogFileTest, ConfiguredWithoutDirectoryItWritesNothing) {
  const struct {
    const char* what;
    Values directory;
  } cases[] = {
      {"no LogDirectory", [](JSystemRegistryKey&) {}},
      {"empty LogDirectory", [](JSystemRegistryKey& k) { k.setString("LogDirectory", ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    configure([&](JSystemRegistryKey& k) {
      k.setString("Type", "File");
      k.setDWORD("AllowMultiple", 1);
      // All levels are on and the type is complete, so the absent directory is the only thing that
      // can hold the line back.
      k.setDWORD("WarnLevel", 0xFFFFFFFF);
      c.directory(k);
    });
    JLog::reload(0);
    log(8, "nowhere", "f.cpp", 1, "ctx", nullptr);
    JLog::destroy();
    // Without a directory a file name would start at the root; such a file is removed again.
    for (const auto& entry : fs::directory_iterator("/")) {
      // Matches only names carrying this program's base name, so other files at the root are
      // neither reported nor removed.
      if (entry.path().filename().string().rfind("KV_Log_kvutils_base_test_", 0) != 0) continue;
      ADD_FAILURE() << entry.path();
      fs::remove(entry.path());
    }
    EXPECT_TRUE(fs::is_empty(dir() / "work"));
  }
}

// The bound is tested against what the file already holds, and a line is never split, so a file
// may exceed its bound by part of one line. With 1024 bytes and lines of 100, ten lines make 1000,
// the 11th still goes in and makes 1100, and the 12th opens the next file.
TEST_F(JRotatingLogFileTest, TheLineAfterTheOneReachingTheFileBoundOpensANewFile) {
  using Make = std::function<std::unique_ptr<JRotatingLogFile>(const std::string& directory)>;
  const auto kilobytes = [](uint32_t bound) -> Make {
    return [=](const std::string& directory) {
      // The registry value counts kilobytes, while the constructor used below takes bytes.
      return configured(directory, [&](JSystemRegistryKey& k) { k.setDWORD("MaxLogFileSize", bound); });
    };
  };
  const auto bytes = [](uint64_t bound) -> Make {
    return [=](const std::string& directory) {
      return std::make_unique<JRotatingLogFile>("test", directory, 0x100, "%m", 0, bound);
    };
  };
  const struct {
    const char* what;
    Make make;
    // Counts the CR LF as well, so the expected file sizes are plain multiples: two lines of 1023
    // give 2046, because the first one leaves the file a byte short of 1024.
    size_t lineSize;
    int lines;
    std::vector<size_t> fileSizes;  // in the order the files were opened
  } cases[] = {
      {"1 KB, the 11th line crosses", kilobytes(1), 100, 12, {1100, 100}},
      {"1 KB, each line reaches it", kilobytes(1), 1024, 3, {1024, 1024, 1024}},
      {"1 KB, the 2nd line crosses", kilobytes(1), 1023, 3, {2046, 1023}},
      {"2 KB", kilobytes(2), 1024, 3, {2048, 1024}},
      {"no bound", kilobytes(0), 100, 30, {3000}},
      {"1 byte becomes 1024", bytes(1), 100, 12, {1100, 100}},
      {"1025 bytes", bytes(1025), 1024, 3, {2048, 1024}},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string directory = path("row" + std::to_string(row++));
    {
      const auto output = c.make(directory);
      // The output lives only in this block; its end closes the last file before the sizes are
      // read.
      writeLines(*output, c.lineSize, c.lines);
    }
    std::vector<size_t> sizes;
    for (const OpenedFile& file : openedFiles(directory)) sizes.push_back(file.content.size());
    EXPECT_EQ(c.fileSizes, sizes);
  }
}

// With a bound of 1024 KB, the log files add up to 1800 KB: b, the oldest, goes, 1200 KB are still
// too many, c goes, and 600 KB fit. Age decides, not the name. other.log is not counted either, or
// the four files' 2400 KB would exceed the 2 MB bound.
TEST_F(JRotatingLogFileTest, OpeningAFileDeletesTheOldestWhileTheDirectoryIsOverItsBound) {
  const struct {
    const char* what;
    uint32_t maxDirSizeMB;
    std::set<std::string> kept;
  } cases[] = {
      {"1 MB: 1.8 MB, then 1.2 MB deleted, 600 KB kept", 1, {"KV_Log_a.log", "other.log"}},
      {"2 MB: 1.8 MB fits", 2, {"KV_Log_a.log", "KV_Log_b.log", "KV_Log_c.log", "other.log"}},
      {"no bound", 0, {"KV_Log_a.log", "KV_Log_b.log", "KV_Log_c.log", "other.log"}},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path directory = path("row" + std::to_string(row++));
    fs::create_directories(directory);
    const auto now = fs::file_time_type::clock::now();
    // Ages differ from the name order; other.log, the oldest, is not a log file.
    const struct {
      const char* name;
      int hoursOld;
    } oldFiles[] = {{"KV_Log_a.log", 1}, {"KV_Log_b.log", 3}, {"KV_Log_c.log", 2}, {"other.log", 4}};
    for (const auto& old : oldFiles) {
      writeFile(directory / old.name, std::string(kOldFileSize, 'o'));
      // Set after the content is written, because writing would renew the time.
      fs::last_write_time(directory / old.name, now - std::chrono::hours(old.hoursOld));
    }
    {
      const auto output = configured(directory.string(), [&](JSystemRegistryKey& k) {
        k.setDWORD("MaxLogDirSize", c.maxDirSizeMB);
        // No file bound, so the line cannot cause a second file to be opened.
        k.setDWORD("MaxLogFileSize", 0);
      });
      writeLines(*output, 100, 1);
    }
    const std::vector<OpenedFile> opened = openedFiles(directory);
    ASSERT_EQ(1u, opened.size());
    std::set<std::string> kept = fileNames(directory);
    // The file opened by the output itself is taken out, which leaves the old files for the
    // comparison.
    kept.erase(opened[0].name);
    EXPECT_EQ(c.kept, kept);
  }
}

TEST_F(JRotatingLogFileTest, FilesOpenedWithinOneSecondGetDistinctNamesOfTheLocalTime) {
  // POSIX writes zones east of Greenwich with a minus sign, so this is UTC+9. A name holding UTC
  // would then lie nine hours off and fail the comparison with the times before and after.
  const ScopedEnv zone("TZ", "KST-9", PosixTzRule::resetForTests);
  const struct {
    const char* what;
    std::string base;
    bool cut;
  } cases[] = {
      {"short base name", "test", false},
      {"long base name gives way to the time", std::string(60, 'b'), true},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string directory = path("row" + std::to_string(row++));
    const JTime before = JTime::now();
    {
      JRotatingLogFile output(c.base, directory, 0x100, "%m", 0, 1024);
      // Each line of 1024 bytes fills its file, so three files are opened in immediate succession
      // and can differ only in the fine part of the time.
      writeLines(output, 1024, 3);
    }
    const JTime after = JTime::now();
    const std::vector<OpenedFile> opened = openedFiles(directory);
    ASSERT_EQ(3u, opened.size()) << "a file was replaced by one of the same name";
    for (const OpenedFile& file : opened) {
      SCOPED_TRACE(file.name);
      if (c.cut) {
        // A base name that is too long is shortened so that the time stays whole. If the last
        // field has three digits, KV_Log_, the time and .log take 35 characters, which leaves 27
        // of the 60.
        EXPECT_EQ(kNameLength, file.name.size());
        EXPECT_FALSE(file.base.empty());
        EXPECT_EQ(0u, c.base.rfind(file.base, 0)) << "the base name's start";
      } else {
        EXPECT_EQ(c.base, file.base);
      }
      EXPECT_LE(before.value, file.opened.value);
      EXPECT_GE(after.value, file.opened.value);
      EXPECT_EQ(1024u, file.content.size());
    }
  }
}

// Runs the whole way from the registry through JLog to the file. A Windows path must end up below
// the directory that stands for drive C, and a Linux path is used as it is.
TEST_F(JRotatingLogFileTest, ConfiguredOutputWritesEnabledLinesWithItsPattern) {
  const struct {
    const char* what;
    std::string logDirectory;
    fs::path linuxDirectory;
  } cases[] = {
      {"Windows path", "C:\\logs\\app", driveC() / "logs" / "app"},
      {"Linux path", path("logs/app"), path("logs/app")},
  };
  // Only the drive's root is created here; the directories logs and app are left to the output.
  fs::create_directories(driveC());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    configure([&](JSystemRegistryKey& k) {
      k.setString("Type", "File");
      k.setDWORD("AllowMultiple", 1);
      k.setString("LogDirectory", c.logDirectory.c_str());
      // This switch enables level 8 alone, so the warning at level 9 must not appear in the file.
      k.setDWORD("EnableLevelInfo", 1);
      k.setString("Format", "%w|%c|%m");
    });
    JLog::reload(0);
    log(8, "first", "f.cpp", 3, "class Ctx *", nullptr);
    log(9, "not enabled", "f.cpp", 4, "class Ctx *", nullptr);
    log(8, "second", "f.cpp", 5, "class Ctx *", nullptr);
    // Closes the file, so that its whole content can be read.
    JLog::destroy();
    const std::vector<OpenedFile> opened = openedFiles(c.linuxDirectory);
    ASSERT_EQ(1u, opened.size());
    // No value in the sub-key sets the base name, so this is the one a configured output takes by
    // itself.
    EXPECT_EQ("kvutils_base_test", opened[0].base);
    EXPECT_EQ("INFO          |class Ctx|first\r\nINFO          |class Ctx|second\r\n", opened[0].content);
  }
}

}  // namespace
