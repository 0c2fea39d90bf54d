// message.h - the system message table: English texts of Win32 codes and of NT status values.
#pragma once

#include <cstdarg>

#include "platform/kernel/types.h"

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0xFF;
inline constexpr DWORD LANG_ENGLISH_US = 0x409;

// Writes the text of `messageId` (ending in CR LF, as the system's texts do) into `buffer`.
// FROM_SYSTEM reads the Win32 table; FROM_HMODULE reads the table of `source` (the module handle
// of "ntdll.dll" holds the NT status texts). Only FORMAT_MESSAGE_IGNORE_INSERTS is supported.
// Returns the characters written without the NUL, or 0 with ERROR_MR_MID_NOT_FOUND (no text)
// or ERROR_INSUFFICIENT_BUFFER.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* args);
