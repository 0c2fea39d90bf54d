// widetext.cpp - UTF-8 and UTF-16 encoding and decoding.
#include "platform/kernel/text/widetext.h"

namespace kvkernel {
namespace {

// Converts `text` into `out` code point by code point. A sequence that `next` refuses stops an
// exact conversion; otherwise it becomes U+FFFD and only its first unit is skipped.
template <class Text, class Out>
bool convert(Text text, bool exact, bool (*next)(Text, size_t&, char32_t&), void (*append)(Out&, char32_t), Out& out) {
  // Only a first guess of one output unit per input unit; the string grows when a character needs
  // more.
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    char32_t cp;
    if (!next(text, pos, cp)) {
      if (exact) return false;
      cp = kReplacementCharacter;
      // Counted from `start` because nextUtf16 has already advanced `pos` when it refuses, while
      // nextUtf8 has not. The bytes E2 82 41 give U+FFFD twice and then "A".
      pos = start + 1;
    }
    append(out, cp);
  }
  return true;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  // `tail` is the number of continuation bytes, each carrying 6 bits. U+20AC has two: lead 0xE0 |
  // 2 = 0xE2, then 0x82 and 0xAC.
  const int tail = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLead[tail] | (cp >> (6 * tail)));
  for (int i = tail - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F));
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  // The remaining 20 bits are split in halves: U+1F600 leaves 0xF600, which gives 0xD83D and
  // 0xDE00.
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 | (cp >> 10));
  out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
}

// Requires `pos` to be inside `text`. `pos` and `cp` change only on success.
bool nextUtf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // 0x80-0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and 0xF5
  // upwards would exceed U+10FFFF, so none of them can lead.
  const int tail = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : -1;
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (tail < 0 || text.size() - pos <= static_cast<size_t>(tail)) return false;
  char32_t value = tail == 0 ? lead : lead & (0x3F >> tail);
  for (int i = 1; i <= tail; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // Refuses what the lead byte alone cannot rule out: overlong forms such as E0 80 80, surrogates,
  // and values above U+10FFFF from lead 0xF4.
  if (value < kSmallest[tail] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  cp = value;
  pos += tail + 1;
  return true;
}

bool nextUtf16(std::u16string_view text, size_t& pos, char32_t& cp) {
  // `pos` moves past the first unit even when the call then fails; ansiWithDefault depends on this
  // to make progress.
  const char16_t unit = text[pos++];
  if (unit < 0xD800 || unit > 0xDFFF) {
    cp = unit;
    return true;
  }
  // A low surrogate first, or a high one without a low one after it, is refused. The following
  // unit is not consumed, so it is read on its own next.
  if (unit > 0xDBFF || pos >= text.size() || text[pos] < 0xDC00 || text[pos] > 0xDFFF) return false;
  cp = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[pos++] - 0xDC00);
  return true;
}

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  convert(text, false, nextUtf8, appendUtf16, out);
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  convert(text, false, nextUtf16, appendUtf8, out);
  return out;
}

bool utf16FromUtf8(std::string_view text, std::u16string* out) {
  out->clear();
  return convert(text, true, nextUtf8, appendUtf16, *out);
}

bool utf8FromUtf16(std::u16string_view text, std::string* out) {
  out->clear();
  return convert(text, true, nextUtf16, appendUtf8, *out);
}

}  // namespace kvkernel
