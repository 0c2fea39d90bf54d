#include "kvapi/kvutils/core/Wildcard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Matches with the pattern in a heap block of exactly its size, so that a read past its
// terminator is caught by the address sanitizer.
bool matchExact(const std::string& pattern, const std::string& text) {
  std::unique_ptr<char[]> exact(new char[pattern.size() + 1]);
  std::memcpy(exact.get(), pattern.c_str(), pattern.size() + 1);
  return wildcardMatch(exact.get(), text.data(), text.size());
}

TEST(Wildcard, MatchesWholeTexts) {
  const struct {
    std::string pattern;
    std::string text;
    bool matches;
  } cases[] = {
      {"KV_Log_*", "KV_Log_x.log", true},
      {"*.log", "X.LOG", false},  // case-sensitive
      {"*.log", "a.log.old", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"**", "abc", true},
      {"?", "", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"abc", "abcd", false},
      {"*ab", "aab", true},  // the star has to give back what it took
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYYcZ", false},
      {"*a*a*a*a*a*a*b", std::string(200, 'a'), false},
      {"\xE9*", "\xE9t\xE9", true},
      // sets
      {"[a-c]??", "b12", true},
      {"[a-c]??", "d12", false},
      {"[!a]x", "!x", true},  // no negation: the set holds '!' and 'a'
      {"[!a]x", "ax", true},
      {"[!a]x", "bx", false},
      {"[a]", "", false},
      {"[xa-cz]", "z", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[a-c]", "-", false},
      {"[z-a]", "m", false},
      {"[]a", "]a", false},      // ']' closes the empty set
      {"[a-\xE9]", "b", false},  // a bound above 0x7F: the range matches nothing
      {"[\xE9]", "\xE9", true},
      {"*[0-9].log", "KV_Log_7.log", true},
      // a set that is not closed matches nothing
      {"[abc", "a", false},
      {"[a-", "a", false},
      {"x[", "x", false},
      {"*[ab", "xa", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.text);
    EXPECT_EQ(c.matches, matchExact(c.pattern, c.text));
  }
}

TEST(Wildcard, CountedTextMayHoldNul) {
  const std::string text("a\0b", 3);
  EXPECT_TRUE(wildcardMatch("a?b", text.data(), text.size()));
  EXPECT_TRUE(wildcardMatch("a*", text));
  EXPECT_FALSE(wildcardMatch("a", text));
  EXPECT_FALSE(wildcardMatch("a*", "ba"));
}

TEST(Wildcard, EveryFormReachesTheSameMatcher) {
  const std::string pattern = "K?_*";
  const std::string text = "KV_Log";
  EXPECT_TRUE(wildcardMatch(pattern.c_str(), text.c_str()));
  EXPECT_TRUE(wildcardMatch(pattern.c_str(), text));
  EXPECT_TRUE(wildcardMatch(pattern, text.c_str()));
  EXPECT_TRUE(wildcardMatch(pattern, text));
  EXPECT_FALSE(wildcardMatch(pattern, "KV"));

  const WildcardPattern kept(pattern);
  EXPECT_EQ(pattern, kept.text());
  EXPECT_TRUE(kept.matches(text));
  EXPECT_TRUE(kept.matches(text.c_str()));
  EXPECT_TRUE(kept.matches("KV_Log_x", 3));
  EXPECT_FALSE(kept.matches("KV"));
}

}  // namespace
