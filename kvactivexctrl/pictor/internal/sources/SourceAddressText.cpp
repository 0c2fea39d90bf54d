// SourceAddressText.cpp - caseless comparisons of address texts.
#include "kvactivexctrl/pictor/internal/sources/SourceAddressText.h"

#include <cstring>
#include <string_view>

#include "kvapi/kvutils/core/TextCase.h"

bool equalsNoCaseN(const char* a, const char* b, size_t n) {
  if (a == nullptr || b == nullptr) return a == b;
  // strnlen stops at the terminator or at n, whichever comes first. "abc" and "abcd" are equal for
  // n = 3 but differ for n = 4.
  return equalsIgnoringCase(std::string_view(a, strnlen(a, n)), std::string_view(b, strnlen(b, n)));
}

bool equalsNoCase(const char* a, const char* b) { return equalsNoCaseN(a, b, static_cast<size_t>(-1)); }

bool startsWithNoCase(const char* text, const char* prefix) {
  if (text == nullptr || prefix == nullptr) return false;
  const size_t length = std::strlen(prefix);
  // A text shorter than the prefix gives a shorter view and so cannot match.
  return equalsIgnoringCase(std::string_view(text, strnlen(text, length)), prefix);
}
