// findfile.h - listing a directory with the details of each entry: FindFirstFileW,
// FindNextFileW, FindClose.
//
// A search takes a path whose last component is a name or a pattern ('*' any run, '?' any one
// character, letters in either case; see directory_scan.h). "." and ".." come first when the
// pattern matches them, also in an empty directory and at a drive root. Names come back as they
// are on Linux; a name that is not UTF-8 is skipped, as is an entry removed before it could be
// described.
//
// Thread safety: any thread; calls on one search handle are serialised.
#pragma once

#include "platform/files/fileapi.h"

// The Windows record, 592 bytes.
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];  // always empty: Linux names have no short form
};
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);
static_assert(offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564);

// Starts a search and fills *data with the first match. Returns the search handle, or
// INVALID_HANDLE_VALUE with: ERROR_FILE_NOT_FOUND when nothing matches (or the path ends in a
// separator), ERROR_PATH_NOT_FOUND when the directory is missing, the path mapping's errors.
HANDLE FindFirstFileW(LPCWSTR fileName, WIN32_FIND_DATAW* data);
// The next match; FALSE with ERROR_NO_MORE_FILES after the last, ERROR_INVALID_HANDLE for a
// handle that is not a search.
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
// Ends the search (CloseHandle does as well). ERROR_INVALID_HANDLE for a handle that is not a
// search.
BOOL FindClose(HANDLE search);
