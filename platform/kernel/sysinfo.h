// sysinfo.h - the native process query (every process of the computer with its figures) and the
// extended memory status.
//
// Processes come from /proc, with a record for process 0 (no image name, all figures 0) in
// front; tests may set the list or make the query fail (sysinfo_test_hooks.h). An image name is
// the base name of the process's executable, or its command name where the executable cannot be
// read (kernel threads, processes of other users).
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

using SYSTEM_INFORMATION_CLASS = int;
inline constexpr SYSTEM_INFORMATION_CLASS SystemProcessInformation = 5;

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001u);
inline constexpr NTSTATUS STATUS_INVALID_INFO_CLASS = static_cast<NTSTATUS>(0xC0000003u);
inline constexpr NTSTATUS STATUS_INFO_LENGTH_MISMATCH = static_cast<NTSTATUS>(0xC0000004u);

// A counted UTF-16 text: Length and MaximumLength in bytes, no terminator counted.
struct UNICODE_STRING {
  USHORT Length;
  USHORT MaximumLength;
  WCHAR* Buffer;  // null for an empty text
};

// One process. Records follow each other in the caller's buffer, each at an offset that is a
// multiple of 8, with its image name's units (and a terminator) after it.
struct SYSTEM_PROCESS_INFORMATION {
  ULONG NextEntryOffset;     // bytes from this record to the next; 0 in the last
  UNICODE_STRING ImageName;  // Buffer points into the caller's buffer
  DWORD UniqueProcessId;
  ULONG HandleCount;          // open file descriptors (0 where they cannot be listed)
  SIZE_T WorkingSetSize;      // resident bytes
  SIZE_T PeakWorkingSetSize;  // peak resident bytes
  ULONG NumberOfThreads;
};

// SystemProcessInformation: writes the records into `buffer` and the bytes used into
// `*returnLength` (may be null). Returns STATUS_INFO_LENGTH_MISMATCH, with the bytes needed in
// `*returnLength`, when they do not fit into `length` bytes; STATUS_INVALID_INFO_CLASS for other
// classes; STATUS_UNSUCCESSFUL when /proc cannot be read. REQUIRES: `buffer` is 8-aligned.
NTSTATUS NtQuerySystemInformation(SYSTEM_INFORMATION_CLASS informationClass, LPVOID buffer, ULONG length,
                                  ULONG* returnLength);

struct MEMORYSTATUSEX {
  DWORD dwLength;              // set by the caller to sizeof(MEMORYSTATUSEX)
  ULONGLONG ullTotalPageFile;  // the commit limit in bytes
  ULONGLONG ullAvailPageFile;  // what is left of it (0 when overcommitted)
};

// Fills the commit figures from /proc/meminfo (CommitLimit, CommitLimit - Committed_AS).
// FALSE with ERROR_INVALID_PARAMETER when dwLength is wrong, or with the error of reading
// /proc/meminfo (or the one a test injected).
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
