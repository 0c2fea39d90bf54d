// Utf8.cpp - UTF-8 conversion through the code-page functions.
#include "platform/com/Utf8.h"

#include "platform/com/codepage.h"

namespace kvcom {

// Converts text between UTF-16 and UTF-8 in two passes: the first call, given no buffer, returns
// the size needed, and the second fills a string of that size.
std::string toUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  std::string bytes(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
  return bytes;
}

std::u16string fromUtf8(std::string_view text) {
  // The conversion functions treat a length of 0 as an error, so empty text returns early.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  std::u16string units(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0)), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, units.data(), static_cast<int>(units.size()));
  return units;
}

}  // namespace kvcom
