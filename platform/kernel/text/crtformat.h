// crtformat.h - printf and scanf with the C run time's Windows conventions.
//
// The formats the system was written with use the MSVC length modifier I64 ("%I64d", "%I64u",
// "%.16I64x", "%08I64X"); these calls read it as "ll" and hand everything else to the C library
// unchanged. Only an I64 that directly follows a conversion's flags, width and precision is
// rewritten, so "%%I64d" and literal text stay as they are.
//
// The printf forms keep the Windows bounded-print result: the count of characters written, or
// -1 when the text did not fit. They write at most `size` bytes and, when size > 0, always leave a
// NUL in the buffer's last byte, so the buffer holds a terminated text even when it was cut.
// No compile-time format check is declared: the compiler does not know I64.
//
// Thread safety: reentrant; they use only their arguments and the stack (the heap for a format of
// more than 255 characters that holds I64).
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into `buffer`. Returns the length of the text written, or -1 when the text and its
// terminator did not fit in `size` bytes (the first size - 1 characters are kept) or the format
// could not be used (the buffer then holds an empty text).
int kvVsnprintf(char* buffer, size_t size, const char* format, va_list args);
int kvSnprintf(char* buffer, size_t size, const char* format, ...);

// Reads `text` as vsscanf does. Returns the number of fields assigned, or EOF when the input ends
// before the first conversion or the format could not be used.
int kvVsscanf(const char* text, const char* format, va_list args);
int kvSscanf(const char* text, const char* format, ...);
