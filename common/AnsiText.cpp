// AnsiText.cpp - the wide-to-multibyte conversion with the default code page.
#include "common/AnsiText.h"

#include "platform/kernel/text/codepage.h"

// Converts in two passes: the first call, given no buffer, only measures the bytes, and the second
// fills a string of exactly that size. The length is passed explicitly, so no terminator is
// counted in the result.
std::string ansiText(const std::u16string& text) {
  if (text.empty()) return {};
  const int units = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}
