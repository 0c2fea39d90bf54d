// PathSplit_test.cpp - trailing separators and splitting at the last separator.
#include "kvapi/kvutils/core/PathSplit.h"

#include <gtest/gtest.h>

namespace {

TEST(PathSplit, SplitsAtTheLastSeparatorOfEitherKind) {
  // With the flag set, the directory ends in a backslash whatever separator the path had, so "/c"
  // gives "\". A path with no separator keeps an empty directory. Without the flag a whole run of
  // separators goes: "a//c" gives "a".
  const struct {
    const char* path;
    bool withSeparator;
    const char* directory;
    const char* file;
  } cases[] = {
      {"a/b\\c.txt", false, "a/b", "c.txt"},
      {"a/b\\c.txt", true, "a/b\\", "c.txt"},
      {"c.txt", true, "", "c.txt"},
      {"a\\b/", false, "a\\b", ""},
      {"a//c", false, "a", "c"},
      {"/c", true, "\\", "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.withSeparator);
    // The old contents show that both outputs are replaced, even by an empty result.
    std::string directory = "stale";
    std::string file = "stale";
    splitPath(c.path, directory, file, c.withSeparator);
    EXPECT_EQ(c.directory, directory);
    EXPECT_EQ(c.file, file);
  }
}

TEST(PathSplit, TrailingSeparators) {
  // The flag works in opposite ways on an empty path: set, stripping turns it into "\" and
  // ensuring leaves it empty; clear, the reverse. Ensuring also reduces a run such as "//" to one
  // backslash.
  const struct {
    const char* path;
    bool flag;
    const char* stripped;  // stripTrailingSeparators(path, flag)
    const char* ensured;   // ensureTrailingSeparator(path, flag)
  } cases[] = {
      {"/\\/", true, "\\", "\\"}, {"/\\/", false, "", "\\"},       {"", true, "\\", ""},
      {"", false, "", "\\"},      {"a/b//", true, "a/b", "a/b\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.flag);
    std::string stripped = c.path;
    stripTrailingSeparators(stripped, c.flag);
    EXPECT_EQ(c.stripped, stripped);
    std::string ensured = c.path;
    ensureTrailingSeparator(ensured, c.flag);
    EXPECT_EQ(c.ensured, ensured);
  }
}

}  // namespace
