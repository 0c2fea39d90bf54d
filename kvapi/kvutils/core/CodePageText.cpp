// CodePageText.cpp - the conversions through MultiByteToWideChar and WideCharToMultiByte.
#include "kvapi/kvutils/core/CodePageText.h"

#include <vector>

#include "platform/kernel/text/codepage.h"

std::u16string widenString(const std::string& text) {
  std::vector<char16_t> units(text.size() + 1, u'\0');
  MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size() + 1), units.data(),
                      static_cast<int>(units.size()));
  return std::u16string(units.data());
}

std::string narrowString(const std::u16string& text, char replacement) {
  std::vector<char> bytes(text.size() + 1, '\0');
  const char defaultChar[2] = {replacement, '\0'};
  // The layer's code page holds precomposed characters only, so no composite check is asked for.
  WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size() + 1), bytes.data(),
                      static_cast<int>(bytes.size()), replacement != 0 ? defaultChar : nullptr, nullptr);
  bytes.back() = '\0';
  return std::string(bytes.data());
}
