// text_codec.cpp - UTF-8 and UTF-16 encoding and strict decoding.
#include "platform/registry/text_codec.h"

// Converts single code points to and from UTF-8 and UTF-16; toUtf8 chains nextUtf16 and appendUtf8
// over a whole string. The decoders advance the caller's position, while the encoders append
// without checking their input.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  const int tail = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
  // U+20AC has tail 2: the lead is 0xE0 | 0x2 = 0xE2, then 0x82 and 0xAC follow.
  out += static_cast<char>(kLead[tail] | (cp >> (6 * tail)));
  for (int i = tail - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F));
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 | (cp >> 10));
  out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
}

bool nextUtf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong ones.
  const int tail = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2
                                                       : lead < 0xF5 ? 3 : -1;
  if (tail < 0 || text.size() - pos <= static_cast<size_t>(tail)) return false;
  char32_t value = tail == 0 ? lead : lead & (0x3F >> tail);
  for (int i = 1; i <= tail; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // E0 80 80 has valid bit patterns but yields 0, below the 0x800 that three bytes require.
  if (value < kMin[tail] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  cp = value;
  pos += tail + 1;
  return true;
}

bool nextUtf16(std::u16string_view text, size_t& pos, char32_t& cp) {
  const char16_t unit = text[pos++];
  if (unit < 0xD800 || unit > 0xDFFF) {
    cp = unit;
    return true;
  }
  if (unit > 0xDBFF || pos >= text.size() || text[pos] < 0xDC00 || text[pos] > 0xDFFF) return false;
  cp = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[pos++] - 0xDC00);
  return true;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp;
    // A failed decode has still consumed one unit, so the loop ends.
    appendUtf8(out, nextUtf16(text, pos, cp) ? cp : 0xFFFD);
  }
  return out;
}
