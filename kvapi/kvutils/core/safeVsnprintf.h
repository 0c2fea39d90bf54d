// safeVsnprintf.h - the bounded formatting under every printf-style routine of the libraries.
//
// The log call, formatString, JTextError's formatted text and JString's formatting constructor
// format through it. Formats follow printf and accept the MSVC length modifier I64 ("%I64d").
//
// Thread safety: reentrant.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into `buffer`, writing at most `size` bytes. When size > 0 the buffer's last byte is
// always a NUL, so it holds a terminated text even when the result was cut to size - 1
// characters. Returns the number of characters written, or a negative number when the text and
// its terminator did not fit (or the format could not be used).
int safeVsnprintf(char* buffer, size_t size, const char* format, va_list args);
