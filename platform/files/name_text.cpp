// name_text.cpp - exact UTF-8 / UTF-16 conversion of names.
#include "platform/files/name_text.h"

#include "platform/registry/text_codec.h"

namespace kvfiles {

// Converts names between UTF-16 and UTF-8 one code point at a time, stopping with false at the
// first invalid sequence. *out then holds only the part before it, so callers must check the
// result.
bool utf8FromUtf16(std::u16string_view text, std::string* out) {
  out->clear();
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    if (!nextUtf16(text, pos, cp)) return false;
    appendUtf8(*out, cp);
  }
  return true;
}

bool utf16FromUtf8(std::string_view text, std::u16string* out) {
  out->clear();
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    if (!nextUtf8(text, pos, cp)) return false;
    appendUtf16(*out, cp);
  }
  return true;
}

}  // namespace kvfiles
