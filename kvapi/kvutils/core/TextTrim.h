// TextTrim.h - removal of leading and trailing blanks, in place.
//
// A blank is the character 0x20 only; tabs and line ends stay.
//
// Thread safety: reentrant; each call touches only its argument.
#pragma once

#include <string>

// Remove the blanks at the start (trimLeft) or at the end (trimRight) of `text`; return `text`.
std::string& trimLeft(std::string& text);
std::string& trimRight(std::string& text);
std::u16string& trimLeft(std::u16string& text);
std::u16string& trimRight(std::u16string& text);
