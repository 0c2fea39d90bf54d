// DirectoryTree_test.cpp - creating directory paths level by level, counting a tree's files.
#include "kvapi/kvutils/base/DirectoryTree.h"

#include "tests/kvapi/kvutils/base/FileSystemTest.h"
#include "tests/support/LogCapture.h"

namespace {

using DirectoryTreeTest = FileSystemTest;

// The levels whose failure createDirectoryTree caught and logged.
std::vector<std::string> failedLevels(const LogCapture& capture) {
  std::vector<std::string> levels;
  for (const auto& line : capture.linesContaining("CreateDirectory(\"")) {
    if (line.file.find("DirectoryTree.cpp") == std::string::npos) continue;  // the THROW lines
    // 17 is the length of the text searched for, from the C up to and including the opening quote;
    // the path runs from there to the closing quote and bracket.
    const size_t start = line.line.find("CreateDirectory(\"") + 17;
    levels.push_back(line.line.substr(start, line.line.find("\")", start) - start));
  }
  return levels;
}

TEST_F(DirectoryTreeTest, CreatesEveryLevelBelowTheRoot) {
  // Makes the root of D: exist, so that creation can start below it.
  setRoot(u"Drives", u"D:", dir() / "d");
  ScopedLogCapture capture;
  createDirectoryTree("D:/a/b/c");
  EXPECT_TRUE(std::filesystem::is_directory(dir() / "d" / "a" / "b" / "c"));
  // Only the root fails, because it exists already; a, b and c are made without a logged failure.
  EXPECT_EQ(std::vector<std::string>{"D:\\"}, failedLevels(*capture));
  for (const auto& line : capture->linesContaining("CreateDirectory(")) EXPECT_EQ(10, line.level);

  createDirectoryTree("D:\\a\\b\\c\\");  // all there: every level logged, nothing raised
  // The capture still holds the root from the first call, followed by the four levels of the
  // second. The last level is tried without its trailing backslash.
  EXPECT_EQ((std::vector<std::string>{"D:\\", "D:\\", "D:\\a\\", "D:\\a\\b\\", "D:\\a\\b\\c"}), failedLevels(*capture));
}

TEST_F(DirectoryTreeTest, RaisesWhenThePathCannotBeMade) {
  ScopedLogCapture capture;
  const auto error = sysErrorOf([] { createDirectoryTree("Q:/a/b"); });  // no drive Q:
  ASSERT_NE(nullptr, error);
  // Failures to create a level are logged and passed over; what is finally raised comes from
  // looking the path up afterwards.
  EXPECT_STREQ("FindFirstFile", error->function);
  EXPECT_EQ((std::vector<std::string>{"Q:\\", "Q:\\a\\", "Q:\\a\\b"}), failedLevels(*capture));
}

TEST_F(DirectoryTreeTest, NetworkPathStartsAtTheShare) {
  setRoot(u"Shares", u"srv\\share", dir() / "share");
  ScopedLogCapture capture;
  createDirectoryTree("\\\\srv\\share\\x\\y");
  EXPECT_TRUE(std::filesystem::is_directory(dir() / "share" / "x" / "y"));
  // The first level tried is server and share together, never the server alone.
  EXPECT_EQ(std::vector<std::string>{"\\\\srv\\share\\"}, failedLevels(*capture));
}

TEST_F(DirectoryTreeTest, CountsFilesOfTheWholeTree) {
  std::filesystem::create_directories(path("t/sub/empty"));
  writeFile(path("t/a"), "0123456789");
  writeFile(path("t/b"), "0123456789");
  writeFile(path("t/sub/c"), "0123456789");
  // Starts at 5 to show that sizes are added to the caller's value: 5 + 3 * 10 = 35. Directories
  // aren't counted as files.
  uint64_t total = 5;
  EXPECT_EQ(3u, countDirectoryFiles(path("t").c_str(), &total));
  EXPECT_EQ(35u, total);
}

}  // namespace
