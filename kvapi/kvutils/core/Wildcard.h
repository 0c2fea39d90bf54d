// Wildcard.h - wildcard matching of texts, as the archive searches and the log filters use it.
//
// A pattern is NUL-terminated and matches the whole text, byte for byte and case-sensitively:
//   '*'    any run of characters, also an empty one;
//   '?'    exactly one character;
//   '[..]' one character of the set. A member followed by '-' and a further character other than
//          ']' is an inclusive range (over ASCII only: a bound above 0x7F matches nothing); ']'
//          closes the set, so "[]" is an empty set; a '-' first or just before ']' stands for
//          itself; there is no negation ("[!a]" holds '!' and 'a'). A set that is not closed
//          matches nothing, and the matcher never reads past the pattern's terminator;
//   any other character matches itself.
// An empty pattern matches only the empty text. Matching takes time proportional to at most the
// product of the pattern and text lengths, however many '*' the pattern holds.
//
// Thread safety: reentrant; a WildcardPattern may be matched from several threads at once.
#pragma once

#include <cstddef>
#include <string>

// The matcher: the text is the `length` bytes at `text` and may hold NUL bytes.
bool wildcardMatch(const char* pattern, const char* text, size_t length);
bool wildcardMatch(const char* pattern, const char* text);  // text NUL-terminated
bool wildcardMatch(const char* pattern, const std::string& text);
bool wildcardMatch(const std::string& pattern, const char* text);
bool wildcardMatch(const std::string& pattern, const std::string& text);

// A pattern kept for matching, as the log filters store it. A NUL inside the string ends it.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::string pattern);

  bool matches(const char* text, size_t length) const;
  bool matches(const char* text) const;
  bool matches(const std::string& text) const;
  const std::string& text() const { return pattern; }

 private:
  std::string pattern;
};
