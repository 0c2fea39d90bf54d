// text_codec.h - UTF-8 and UTF-16 code points for the registry's files and file names.
#pragma once

#include <string>
#include <string_view>

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t cp);
// Appends the UTF-16 form of the code point `cp` (at most U+10FFFF).
void appendUtf16(std::u16string& out, char32_t cp);
// Decodes the UTF-8 sequence at text[pos] into `cp` and moves `pos` past it. Returns false, with
// `pos` unchanged, for a truncated, overlong or surrogate sequence or one above U+10FFFF.
// REQUIRES: pos < text.size().
bool nextUtf8(std::string_view text, size_t& pos, char32_t& cp);
// Decodes the UTF-16 unit or surrogate pair at text[pos] and moves `pos` past it. Returns false
// for an unpaired surrogate, with `pos` moved past that one unit. REQUIRES: pos < text.size().
bool nextUtf16(std::u16string_view text, size_t& pos, char32_t& cp);
// `text` in UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text);
