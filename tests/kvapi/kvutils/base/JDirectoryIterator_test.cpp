// JDirectoryIterator_test.cpp - both enumeration modes: the same names, "." and "..", patterns,
// details, restarts and failures.
#include "kvapi/kvutils/base/JDirectoryIterator.h"

#include <algorithm>
#include <set>

#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

using JDirectoryIteratorTest = FileSystemTest;

// Every name, in names-only mode (no output asked) or in detailed mode (the kind asked).
std::multiset<std::string> names(JDirectoryIterator& entries, bool detailed) {
  // A multiset keeps duplicates, so a name delivered twice makes a comparison fail.
  std::multiset<std::string> found;
  int kind = 0;
  // Asking for a single detail is enough to select detailed mode. The name is copied into the set
  // before next is called again, so nothing depends on how long the returned pointer stays valid.
  while (const char* name = entries.next(detailed ? &kind : nullptr, nullptr, nullptr, nullptr, nullptr))
    found.insert(name);
  return found;
}

std::multiset<std::string> names(const std::string& directory, const char* pattern, bool detailed) {
  JDirectoryIterator entries;
  entries.open(directory.c_str(), pattern);
  return names(entries, detailed);
}

TEST_F(JDirectoryIteratorTest, BothModesGiveTheSameNames) {
  std::filesystem::create_directories(path("d/sub"));
  // Upper and lower case are mixed on purpose: "*.log" has to find B.LOG in both modes, also on a
  // file system that tells case apart.
  for (const char* file : {"a.log", "B.LOG", "c.txt", "KV_Log_1"}) writeFile(path("d/") + file, "x");
  const struct {
    const char* pattern;
    std::multiset<std::string> expected;
  } cases[] = {
      {"*", {".", "..", "sub", "a.log", "B.LOG", "c.txt", "KV_Log_1"}},
      {"*.log", {"a.log", "B.LOG"}},
      {"?.txt", {"c.txt"}},
      {"KV_Log_*", {"KV_Log_1"}},
  };
  for (const auto& c : cases) {
    for (bool detailed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.pattern << (detailed ? " detailed" : " names only"));
      // The two slashes at the end of the directory must make no difference to the names found.
      EXPECT_EQ(c.expected, names(path("d") + "//", c.pattern, detailed));
    }
  }
}

TEST_F(JDirectoryIteratorTest, PatternMatchingNothing) {
  std::filesystem::create_directories(path("d"));
  // The modes differ here: names-only mode simply ends with no entry, while detailed mode raises
  // an error.
  EXPECT_TRUE(names(path("d"), "none*", false).empty());
  // The find calls report a search without a match as a missing file.
  const auto error = sysErrorOf([&] { names(path("d"), "none*", true); });
  ASSERT_NE(nullptr, error);
  EXPECT_STREQ("FindFirstFile", error->function);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, error->code);
}

TEST_F(JDirectoryIteratorTest, EmptyDirectoryStillListsDotAndDotDot) {
  std::filesystem::create_directories(path("empty"));
  for (bool detailed : {false, true})
    EXPECT_EQ((std::multiset<std::string>{".", ".."}), names(path("empty"), "*", detailed));
}

TEST_F(JDirectoryIteratorTest, DetailsAndReset) {
  std::filesystem::create_directories(path("d/sub"));
  writeFile(path("d/file"), "123");
  JDirectoryIterator entries;
  entries.open(path("d").c_str(), "*");
  int kind = 0;
  uint64_t size = 0;
  JTime written;
  std::map<std::string, std::pair<int, uint64_t>> details;
  // Kind, size and the write time are asked for; the other two outputs are left out with null.
  while (const char* name = entries.next(&kind, &size, nullptr, &written, nullptr)) {
    details[name] = {kind, size};
    // Holds for "." and ".." too, as they pass through the same loop.
    EXPECT_GT(written.value, 0u);
  }
  // A missing entry would be inserted with kind 0 by the lookup and so fail as well.
  EXPECT_EQ(2, details["sub"].first);
  EXPECT_EQ((std::pair<int, uint64_t>{1, 3}), details["file"]);

  entries.reset();  // starts over, now in names-only mode
  EXPECT_EQ((std::multiset<std::string>{".", "..", "sub", "file"}), names(entries, false));
  entries.reset();
  // The four are ".", "..", sub and file. A reset thus allows changing the mode in either
  // direction, from detailed to names only and back.
  EXPECT_EQ(4u, names(entries, true).size());
}

TEST_F(JDirectoryIteratorTest, MissingDirectory) {
  // The failing function reveals which mode was at work, since each opens the directory through a
  // different call.
  const struct {
    bool detailed;
    const char* function;
  } cases[] = {{true, "FindFirstFile"}, {false, "CreateFileW"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    // The helper both opens and reads, so the test leaves it undecided which of the two steps
    // raises the error.
    const auto error = sysErrorOf([&] { names(path("none"), "*", c.detailed); });
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ(c.function, error->function);
    // Either code is accepted, as the missing directory may be reported as a missing path or as a
    // missing file.
    EXPECT_TRUE(error->code == ERROR_PATH_NOT_FOUND || error->code == ERROR_FILE_NOT_FOUND) << error->code;
  }
}

}  // namespace
