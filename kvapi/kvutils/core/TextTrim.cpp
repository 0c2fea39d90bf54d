// TextTrim.cpp - blank trimming for narrow and wide strings.
#include "kvapi/kvutils/core/TextTrim.h"

namespace {

template <class String>
String& trimStart(String& text) {
  // In an all-blank text the search gives npos, and erasing that many characters empties it.
  text.erase(0, text.find_first_not_of(typename String::value_type(' ')));
  return text;
}

template <class String>
String& trimEnd(String& text) {
  const size_t last = text.find_last_not_of(typename String::value_type(' '));
  // For "ab  " the last kept index is 1, so erasing starts at 2. Without any other character,
  // erasing starts at 0 and empties the text.
  text.erase(last == String::npos ? 0 : last + 1);
  return text;
}

}  // namespace

std::string& trimLeft(std::string& text) { return trimStart(text); }
std::string& trimRight(std::string& text) { return trimEnd(text); }
std::u16string& trimLeft(std::u16string& text) { return trimStart(text); }
std::u16string& trimRight(std::u16string& text) { return trimEnd(text); }
