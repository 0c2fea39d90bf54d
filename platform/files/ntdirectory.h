// ntdirectory.h - the native directory query: the names of a directory read through a handle to
// it (CreateFileW with FILE_FLAG_BACKUP_SEMANTICS), one entry per call.
//
// The entries are those of a find (findfile.h): "." and ".." first, names matched against the
// pattern of the first query. The functions return an NTSTATUS and leave the last error alone.
//
// Thread safety: any thread; queries on one handle are serialised.
#pragma once

#include <cstddef>

#include "platform/kernel/base/types.h"
#include "platform/kernel/sysinfo.h"

inline constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = static_cast<NTSTATUS>(0x80000005u);
inline constexpr NTSTATUS STATUS_NO_MORE_FILES = static_cast<NTSTATUS>(0x80000006u);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008u);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022u);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = static_cast<NTSTATUS>(0xC00000BBu);

struct IO_STATUS_BLOCK {
  union {
    NTSTATUS Status;
    void* Pointer;
  };
  ULONG_PTR Information;  // bytes written into the caller's buffer
};

using PIO_APC_ROUTINE = void (*)(void* context, IO_STATUS_BLOCK* ioStatus, ULONG reserved);

using FILE_INFORMATION_CLASS = int;
inline constexpr FILE_INFORMATION_CLASS FileNamesInformation = 12;

// One entry of FileNamesInformation; the name (not terminated) runs from offset 12.
struct FILE_NAMES_INFORMATION {
  ULONG NextEntryOffset;  // 0: the layer returns one entry per call
  ULONG FileIndex;        // 0
  ULONG FileNameLength;   // in bytes
  WCHAR FileName[1];
};
static_assert(offsetof(FILE_NAMES_INFORMATION, FileNameLength) == 8);
static_assert(offsetof(FILE_NAMES_INFORMATION, FileName) == 12);

// Writes the next entry of the directory open as `file` into `information` (`length` bytes, any
// alignment) and its byte count into ioStatus->Information. The first query (and one with
// `restartScan`) starts at the first entry; the first query's `fileName` (null: "*") is the
// pattern for every later one. One entry per call, whatever `returnSingleEntry` says.
// Returns, also in ioStatus->Status: STATUS_SUCCESS; STATUS_NO_MORE_FILES after the last entry;
// STATUS_BUFFER_OVERFLOW when the name did not fit (as much as fits is written, FileNameLength
// gives the whole length, and the entry is consumed); STATUS_INFO_LENGTH_MISMATCH when `length`
// is below sizeof(FILE_NAMES_INFORMATION); STATUS_INVALID_INFO_CLASS for another class;
// STATUS_INVALID_HANDLE; STATUS_INVALID_PARAMETER for a handle that is not a directory or a null
// buffer or status block; STATUS_NOT_SUPPORTED for an event or APC routine (the query is
// synchronous); STATUS_ACCESS_DENIED or STATUS_UNSUCCESSFUL when the system fails.
NTSTATUS NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine, void* apcContext,
                              IO_STATUS_BLOCK* ioStatus, void* information, ULONG length,
                              FILE_INFORMATION_CLASS informationClass, BOOLEAN returnSingleEntry,
                              UNICODE_STRING* fileName, BOOLEAN restartScan);
