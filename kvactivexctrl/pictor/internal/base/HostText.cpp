// HostText.cpp - host texts to UTF-8.
#include "kvactivexctrl/pictor/internal/base/HostText.h"

#include "kvapi/kvutils/core/JUTF8Codec.h"

// Encodes into a zero-filled string with four characters more than utf8Length reports, then cuts
// it at the first terminator.
std::string hostTextUtf8(const WCHAR* text) {
  if (text == nullptr) return std::string();
  std::string out(static_cast<size_t>(JUTF8Codec::utf8Length(text)) + 4, '\0');
  JUTF8Codec::encodeUnbounded(text, out.data());
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}
