/*
 * Walks a pattern once while a cursor moves forward through the text, storing a number at each
 * conversion and consuming blanks or literals in between. The cursor never backs up, and the first
 * failed step ends the scan with the numbers stored so far kept.
 */
#include "kvapi/kvutils/core/ScanIntegers.h"

#include <climits>
#include <cstdint>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text(text) {}

  void skipBlanks() {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
  }
  bool accept(char c) {
    if (pos == text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  }
  // [blanks] [+|-] digits, within the int range.
  bool readInt(int& out) {
    skipBlanks();
    const bool negative = accept('-');
    // Tried only when no minus was taken, so at most one sign is accepted and "-+5" fails at the
    // digit test.
    if (!negative) accept('+');
    if (pos == text.size() || !isDigit(text[pos])) return false;
    // The magnitude may reach INT_MAX + 1 for a negative number.
    const int64_t limit = negative ? -int64_t{INT_MIN} : int64_t{INT_MAX};
    int64_t magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
      magnitude = magnitude * 10 + (text[pos] - '0');
      // Testing after every digit keeps the 64-bit magnitude from overflowing on long digit runs.
      // 2147483648 passes only after a minus.
      if (magnitude > limit) return false;
    }
    out = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
  }

 private:
  std::string_view text;
  size_t pos = 0;
};

}  // namespace

int scanIntegers(std::string_view text, std::string_view pattern, std::initializer_list<int*> out) {
  TextCursor cursor(text);
  const auto* next = out.begin();
  int stored = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 2) == "%d") {
      // A failed read leaves its target unwritten and uncounted.
      if (!cursor.readInt(**next)) break;
      ++next;
      ++stored;
      ++i;
    } else if (isBlank(pattern[i])) {
      cursor.skipBlanks();
    } else if (!cursor.accept(pattern[i])) {
      break;
    }
  }
  return stored;
}
