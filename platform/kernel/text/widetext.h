// widetext.h - UTF-8 <-> UTF-16, by code point and by whole text.
//
// Text inside the system is UTF-8; the wide calls take and hand out UTF-16 (WCHAR). Valid UTF-8
// is the shortest form of a code point up to U+10FFFF that is not a surrogate; a truncated or
// overlong sequence, an encoded surrogate, a stray continuation byte and the bytes 0xC0, 0xC1
// and 0xF5-0xFF are rejected. In UTF-16 an unpaired surrogate is rejected.
//
// Each whole-text conversion has two forms:
// - the display form never fails: each byte that does not start a valid UTF-8 sequence, and each
//   unpaired surrogate, becomes U+FFFD;
// - the exact form (output parameter, bool result) refuses such text, for names that must reach
//   exactly what they name.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvkernel {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of the code point `cp`. REQUIRES: cp <= U+10FFFF.
void appendUtf8(std::string& out, char32_t cp);
// Appends the UTF-16 form of the code point `cp`. REQUIRES: cp <= U+10FFFF.
void appendUtf16(std::u16string& out, char32_t cp);
// Decodes the UTF-8 sequence at text[pos] into `cp` and moves `pos` past it. Returns false, with
// `pos` unchanged, for an invalid sequence. REQUIRES: pos < text.size().
bool nextUtf8(std::string_view text, size_t& pos, char32_t& cp);
// Decodes the UTF-16 unit or surrogate pair at text[pos] and moves `pos` past it. Returns false
// for an unpaired surrogate, with `pos` moved past that one unit. REQUIRES: pos < text.size().
bool nextUtf16(std::u16string_view text, size_t& pos, char32_t& cp);

// Display forms.
std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

// Exact forms: false, with `out` holding a prefix of the result, for invalid text.
bool utf16FromUtf8(std::string_view text, std::u16string* out);
bool utf8FromUtf16(std::u16string_view text, std::string* out);

}  // namespace kvkernel
