// message.h - the system message table: English texts of Win32 codes and of NT status values.
#pragma once

#include <cstdarg>

#include "platform/kernel/base/types.h"

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0xFF;
inline constexpr DWORD LANG_ENGLISH_US = 0x409;

// Writes the text of `messageId` (ending in CR LF, as the system's texts do) into `buffer`.
// FROM_SYSTEM reads the Win32 table; FROM_HMODULE reads the table of `source` (the module handle
// of "ntdll.dll" holds the NT status texts; other modules have none). Exactly one of the two is
// given, with FORMAT_MESSAGE_IGNORE_INSERTS or not: texts are copied as they are, inserts
// included. Every text is English, whatever `languageId` asks for. Windows Sockets codes are not
// in the system table. Returns the characters written without the NUL, or 0 with
// ERROR_MR_MID_NOT_FOUND (no text), ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_PARAMETER
// (other flags).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* args);
