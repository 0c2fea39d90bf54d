// messagefile.h - event message files opened as data, and message texts formatted from them.
//
// A message file of the layer is UTF-8 text holding its message table: each message starts
// with a line "MessageId=<decimal or 0x hex>", its text follows on the next lines and ends at a
// line holding only "."; each text line ends in CR LF. Inserts in a text: %1 to %99 (an
// optional "!...!" format after the number is skipped: every argument is a string), %% a
// percent sign, %n CR LF, %r CR, %t a tab, %0 the end of the text without its last line end.
// The kernel's FreeLibrary does not know data-file modules: kvFreeDataFile releases them.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/kernel/message.h"

inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
inline constexpr DWORD LANG_NEUTRAL_DEFAULT = 0;

// Reads `path` as a message file, without running anything. 0 with ERROR_INVALID_PARAMETER for
// flags other than LOAD_LIBRARY_AS_DATAFILE, ERROR_MOD_NOT_FOUND when the file cannot be read.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags);
// Releases a module of LoadLibraryExW; FALSE with ERROR_INVALID_HANDLE for any other.
BOOL kvFreeDataFile(HMODULE module);
// FORMAT_MESSAGE_FROM_HMODULE over a data-file module, with FORMAT_MESSAGE_ARGUMENT_ARRAY
// (`arguments` is then an array of LPCWSTR cast to va_list*, with an entry for every insert the
// text uses; a null entry leaves its insert as written) or FORMAT_MESSAGE_IGNORE_INSERTS. The
// module argument is the HMODULE in a pointer-sized value, as the system passes it. Returns the units written without
// the terminator, or 0 with ERROR_MR_MID_NOT_FOUND, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_HANDLE
// or ERROR_INVALID_PARAMETER (other flags; arguments without an array).
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     va_list* arguments);
