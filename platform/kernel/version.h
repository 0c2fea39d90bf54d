// version.h - the version of the system the libraries run on, as the version query reports it.
//
// The layer answers as the system the libraries target: Windows NT 5.1. Tests may set another
// answer or make the query fail (sysinfo_test_hooks.h).
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // set by the caller to sizeof(OSVERSIONINFOA)
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];  // service-pack text, terminated
};

// Fills `info`. Returns FALSE with ERROR_INSUFFICIENT_BUFFER when dwOSVersionInfoSize is not
// sizeof(OSVERSIONINFOA), with ERROR_INVALID_PARAMETER for a null `info`, or with the error a
// test injected.
BOOL GetVersionExA(OSVERSIONINFOA* info);
