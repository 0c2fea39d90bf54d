// codepage.h - converting between 8-bit code pages and UTF-16.
//
// The ANSI code page (CP_ACP, and CP_THREAD_ACP for every thread) is Windows-1252, from the
// layer's own table: bytes 0x00-0x7F and 0xA0-0xFF are the code points of the same value, the row
// 0x80-0x9F holds the typographic characters (0x80 is the euro sign), and its five unassigned
// bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D map to the control code points of the same value, so every
// byte string survives a round trip. A character that Windows-1252 lacks becomes the default
// character ("?" unless given), one per code point; no best-fit replacement is made.
// CP_UTF8 converts UTF-8 as widetext.h does: an invalid sequence reads as U+FFFD per invalid
// byte, and an unpaired surrogate writes as U+FFFD, unless the "invalid chars" flag asks for
// failure.
//
// Thread safety: any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/base/types.h"
#include "platform/kernel/base/winerror.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

// Converts `sourceLength` bytes of `source` (-1: up to and with its terminator) into `dest`.
// Returns the UTF-16 units written, or with `destLength` 0 the units needed (nothing written).
// Returns 0 and sets the last error: ERROR_INVALID_PARAMETER for another code page or a null
// `source`, ERROR_INVALID_FLAGS for flags other than MB_PRECOMPOSED and MB_ERR_INVALID_CHARS,
// ERROR_INSUFFICIENT_BUFFER when `dest` is too small, ERROR_NO_UNICODE_TRANSLATION for invalid
// UTF-8 with MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest, int destLength);
// Converts `sourceLength` units of `source` (-1: with its terminator) into `dest`. Returns the
// bytes written, or with `destLength` 0 the bytes needed. For Windows-1252, `defaultChar` (null:
// "?") replaces each character it lacks and *usedDefaultChar (may be null) tells whether one
// did; for CP_UTF8 both must be null. Errors as MultiByteToWideChar; the only flag is
// WC_ERR_INVALID_CHARS, for CP_UTF8.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR dest, int destLength,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

namespace kvkernel {

// The UTF-16 form of the ANSI text `text`; every byte has one.
std::u16string utf16FromAnsi(std::string_view text);
// The exact ANSI form of `text`, for names: false when a character has none (no default
// character is put in its place).
bool ansiFromUtf16(std::u16string_view text, std::string* out);

}  // namespace kvkernel
