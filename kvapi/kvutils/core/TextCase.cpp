// TextCase.cpp - the copies converted one character at a time.
#include "kvapi/kvutils/core/TextCase.h"

#include "platform/kernel/text/charcase.h"

namespace {

// Independent of the locale, unlike the converters below.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <class Char>
std::basic_string<Char> eachCharacter(std::basic_string<Char> text, DWORD (*convert)(Char*, DWORD)) {
  // A length of 1 makes each call see a single unit, so a multi-byte character or surrogate pair
  // is not mapped as a whole, and the string keeps its length.
  for (Char& character : text) convert(&character, 1);
  return text;
}

}  // namespace

// Characters outside A to Z must match exactly, so accented letters differing in case compare
// unequal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Folding never changes a length, so unequal sizes settle the result and the loop can index both
  // texts.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::string toUpperString(std::string text) { return eachCharacter(std::move(text), CharUpperBuffA); }
std::u16string toUpperWString(std::u16string text) { return eachCharacter(std::move(text), CharUpperBuffW); }
std::string toLowerString(std::string text) { return eachCharacter(std::move(text), CharLowerBuffA); }
std::u16string toLowerWString(std::u16string text) { return eachCharacter(std::move(text), CharLowerBuffW); }
