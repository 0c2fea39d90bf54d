// ansi_text.h - the ANSI code page of the A functions: Windows-1252.
//
// The five byte values that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand
// for the control characters of the same number, as the system's own conversion does.
#pragma once

#include <string>
#include <string_view>

namespace kvfiles {

// The UTF-16 form of the ANSI text `text`; every byte has one.
std::u16string utf16FromAnsi(std::string_view text);
// The ANSI form of `text`; false when a character has none.
bool ansiFromUtf16(std::u16string_view text, std::string* out);

}  // namespace kvfiles
