// SourceAddressText.cpp - caseless comparisons of address texts.
#include "kvactivexctrl/pictor/internal/SourceAddressText.h"

namespace {

// Compares texts with only A to Z folded, so other characters must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equalsNoCaseN(const char* a, const char* b, size_t n) {
  // Two nulls are equal, while a null never equals a text, not even an empty one.
  if (a == nullptr || b == nullptr) return a == b;
  for (size_t i = 0; i < n; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

bool equalsNoCase(const char* a, const char* b) { return equalsNoCaseN(a, b, static_cast<size_t>(-1)); }

bool startsWithNoCase(const char* text, const char* prefix) {
  if (text == nullptr || prefix == nullptr) return false;
  // A shorter text stops at its terminator: "ab" against "abc" fails on '\0' versus 'c'.
  for (; *prefix; ++prefix, ++text)
    if (lower(*text) != lower(*prefix)) return false;
  return true;
}
