// TempFiles_test.cpp - consecutive scratch names, and scratch files that leave nothing behind.
#include "kvapi/kvutils/jfile/TempFiles.h"

#include <cstring>

#include "kvapi/kvutils/base/FileSystem.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

// Runs each test with the test directory as the current one, because scratch files are made in the
// current directory and the tests look there for leftovers. The names come from a counter that
// goes up by one for each name made, which lets a test predict the next one.
class TempFilesTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    getCurrentDirectory(before);
    setCurrentDirectory(path("").c_str());
  }
  void TearDown() override {
    // The old directory is restored first, so that the process no longer stands in the test
    // directory when the base class tears down.
    setCurrentDirectory(before.c_str());
    FileSystemTest::TearDown();
  }
  std::string before;
};

// Parses just the first eight characters as hexadecimal, leaving out ".tmp".
uint32_t counterOf(const char* name) { return static_cast<uint32_t>(std::stoul(std::string(name, 8), nullptr, 16)); }

TEST_F(TempFilesTest, ConsecutiveNamesOfEightHexDigits) {
  char first[16];
  char second[16];
  makeTempFileName(first, sizeof first);
  makeTempFileName(second, sizeof second);
  EXPECT_EQ(12u, std::strlen(first));
  EXPECT_STREQ(".tmp", first + 8);
  EXPECT_EQ(std::string(first, 8).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(counterOf(first) + 1, counterOf(second));
  // Five bytes hold four characters and the terminating zero, so the name is cut short instead of
  // overrunning the buffer.
  char small[5] = "xxxx";
  makeTempFileName(small, sizeof small);
  EXPECT_EQ(4u, std::strlen(small));
}

TEST_F(TempFilesTest, ScratchFileIsUsableAndLeavesNothing) {
  std::FILE* stream = openTempFile();
  ASSERT_NE(nullptr, stream);
  // The directory already looks empty while the stream is open, not just after it is closed.
  EXPECT_TRUE(std::filesystem::is_empty(path("")));
  ASSERT_EQ(5u, std::fwrite("hello", 1, 5, stream));
  std::rewind(stream);
  char text[6] = {};
  EXPECT_EQ(5u, std::fread(text, 1, 5, stream));
  EXPECT_STREQ("hello", text);
  std::fclose(stream);
  EXPECT_TRUE(std::filesystem::is_empty(path("")));
}

TEST_F(TempFilesTest, ExistingFileOfTheNextNameIsLeftAlone) {
  char name[16];
  // Taking a name reveals the counter, so the name openTempFile will use is this one plus one.
  makeTempFileName(name, sizeof name);
  char next[16];
  std::snprintf(next, sizeof next, "%08X.tmp", counterOf(name) + 1);
  writeFile(path(next), "keep");
  // A name already taken makes the call fail with null; it neither reuses the file nor moves on to
  // another name.
  EXPECT_EQ(nullptr, openTempFile());
  EXPECT_EQ("keep", readFile(path(next)));
}

}  // namespace
