// Wildcard.cpp - the wildcard matcher.
#include "kvapi/kvutils/core/Wildcard.h"

#include <cstring>
#include <utility>

namespace {

// Matches `c` against the set whose members start at `p` (just after '['). Returns the position
// after the closing ']' when `c` is a member, otherwise (or when the set is not closed) null.
const char* matchSet(const char* p, unsigned char c) {
  bool hit = false;
  while (*p != ']') {
    if (*p == '\0') return nullptr;
    const unsigned char low = static_cast<unsigned char>(*p);
    if (p[1] == '-' && p[2] != ']' && p[2] != '\0') {
      const unsigned char high = static_cast<unsigned char>(p[2]);
      if (low <= 0x7F && high <= 0x7F && low <= c && c <= high) hit = true;
      p += 3;
    } else {
      if (low == c) hit = true;
      ++p;
    }
  }
  return hit ? p + 1 : nullptr;
}

// Matches one text character against the single-character element at `p` (not '*' or the end).
// Returns the position after the element, or null when it does not match.
const char* matchOne(const char* p, unsigned char c) {
  if (*p == '?') return p + 1;
  if (*p == '[') return matchSet(p + 1, c);
  return static_cast<unsigned char>(*p) == c ? p + 1 : nullptr;
}

}  // namespace

// Every element but '*' takes exactly one character, so only the latest '*' needs to be retried
// with one more character: an earlier '*' could only take over what the later one can take too.
bool wildcardMatch(const char* pattern, const char* text, size_t length) {
  const char* p = pattern;
  size_t t = 0;
  const char* afterStar = nullptr;  // the pattern after the latest run of '*'
  size_t starTaken = 0;             // where the text part that the latest '*' takes ends
  for (;;) {
    if (*p == '*') {
      while (*p == '*') ++p;
      afterStar = p;
      starTaken = t;
      continue;
    }
    if (*p == '\0') {
      if (t == length) return true;
    } else if (t < length) {
      const char* next = matchOne(p, static_cast<unsigned char>(text[t]));
      if (next != nullptr) {
        p = next;
        ++t;
        continue;
      }
    }
    if (afterStar == nullptr || starTaken == length) return false;
    p = afterStar;
    t = ++starTaken;
  }
}

bool wildcardMatch(const char* pattern, const char* text) { return wildcardMatch(pattern, text, std::strlen(text)); }

bool wildcardMatch(const char* pattern, const std::string& text) {
  return wildcardMatch(pattern, text.data(), text.size());
}

bool wildcardMatch(const std::string& pattern, const char* text) { return wildcardMatch(pattern.c_str(), text); }

bool wildcardMatch(const std::string& pattern, const std::string& text) {
  return wildcardMatch(pattern.c_str(), text.data(), text.size());
}

WildcardPattern::WildcardPattern(std::string pattern) : pattern(std::move(pattern)) {}

bool WildcardPattern::matches(const char* text, size_t length) const {
  return wildcardMatch(pattern.c_str(), text, length);
}

bool WildcardPattern::matches(const char* text) const { return wildcardMatch(pattern.c_str(), text); }

bool WildcardPattern::matches(const std::string& text) const { return wildcardMatch(pattern, text); }
