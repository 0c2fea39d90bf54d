// security.h - the privileges of the process token, simulated.
//
// The process has one token. It holds the privileges SeShutdownPrivilege and SeDebugPrivilege,
// none of them enabled at start; AdjustTokenPrivileges enables or disables held ones. Tests may
// take a privilege away or make a call fail (sysinfo_test_hooks.h). A token handle is a kernel
// handle (CloseHandle).
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/kernel/base/winerror.h"

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x2;

inline constexpr const char* SE_SHUTDOWN_NAME = "SeShutdownPrivilege";
inline constexpr const char* SE_DEBUG_NAME = "SeDebugPrivilege";

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;  // SE_PRIVILEGE_ENABLED or 0
};

struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];  // PrivilegeCount entries
};

// Opens the token of `process`, which must be GetCurrentProcess() (else ERROR_INVALID_HANDLE),
// with `desiredAccess` (TOKEN_ flags). Returns FALSE with the last error set on failure.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);

// The identifier of privilege `name` (`systemName` is ignored: always this computer). FALSE with
// ERROR_NO_SUCH_PRIVILEGE for an unknown name.
BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, LUID* luid);

// Enables (SE_PRIVILEGE_ENABLED) or disables (0) each privilege of `newState`, or disables all
// with `disableAll`. Returns TRUE with ERROR_SUCCESS when every privilege was changed, and TRUE
// with ERROR_NOT_ALL_ASSIGNED when the token does not hold some of them (those stay as they
// were): a caller must check the last error. FALSE with ERROR_ACCESS_DENIED for a token opened
// without TOKEN_ADJUST_PRIVILEGES, with ERROR_INVALID_PARAMETER for a non-null `previousState`
// (not offered) or a null `newState` without `disableAll`, with ERROR_INVALID_HANDLE for a
// handle that is not a token.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, DWORD* returnLength);
