// widetext.cpp - code-point conversions between UTF-8 and UTF-16.
#include "platform/kernel/widetext_internal.h"

namespace kvkernel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The forms of a UTF-8 lead byte: its mark bits, the value bits it carries, the continuation
// bytes that follow and the smallest code point the form may encode.
struct LeadForm {
  unsigned char mask, mark, valueBits;
  size_t extra;
  char32_t smallest;
};

constexpr LeadForm kLeadForms[] = {
    {0xE0, 0xC0, 0x1F, 1, 0x80}, {0xF0, 0xE0, 0x0F, 2, 0x800}, {0xF8, 0xF0, 0x07, 3, 0x10000}};

// The code point at text[pos], moving pos past it; kReplacement for an invalid sequence, which
// is then skipped by its first byte only.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  for (const LeadForm& form : kLeadForms) {
    if ((lead & form.mask) != form.mark) continue;
    if (pos + form.extra > text.size()) return kReplacement;
    char32_t cp = lead & form.valueBits;
    for (size_t i = 0; i < form.extra; ++i) {
      const auto byte = static_cast<unsigned char>(text[pos + i]);
      if (!isContinuation(byte)) return kReplacement;
      cp = (cp << 6) | (byte & 0x3F);
    }
    if (cp < form.smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return kReplacement;
    pos += form.extra;
    return cp;
  }
  return kReplacement;
}

void appendAsUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  const int extra = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLeadMarks[extra] | (cp >> (6 * extra)));
  for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6) out += static_cast<char>(0x80 | ((cp >> shift) & 0x3F));
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = nextCodePoint(text, pos);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      appendAsUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
    } else {
      appendAsUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
  }
  return out;
}

}  // namespace kvkernel
