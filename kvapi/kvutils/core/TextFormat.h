// TextFormat.h - printf-style formatting into strings through a fixed 2048-character buffer.
//
// The formats follow printf, with the MSVC length modifier I64 accepted ("%I64d"). A result
// longer than 2047 characters is cut to its first 2047; nothing is raised.
//
// Thread safety: reentrant; the buffer lives on the caller's stack.
#pragma once

#include <string>

// Replaces `out` by the formatted text and returns it.
std::string& formatString(std::string& out, const char* format, ...);
// Replaces `out` by the formatted text.
void formatToString(std::string& out, const char* format, ...);
// Replaces `out` by the formatted text in UTF-16, cut to 2047 units. The format and its "%s"
// arguments are UTF-8 text like every other text of the libraries (the C library has no
// UTF-16 printf); the result is decoded as JUTF8Codec does.
void formatToWString(std::u16string& out, const char* format, ...);
