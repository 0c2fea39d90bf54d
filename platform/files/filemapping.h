// filemapping.h - views of files in memory: CreateFileMappingA, MapViewOfFile, UnmapViewOfFile.
//
// A mapping is a kernel handle (CloseHandle closes it) over an open file; views are shared with
// the file, so what one writes the file holds. A view stays valid after its mapping and its file
// handle are closed, until UnmapViewOfFile.
//
// Thread safety: any thread.
#pragma once

#include "platform/files/virtualmem.h"
#include "platform/kernel/base/types.h"

inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;

// A mapping of `file` of (maximumSizeHigh << 32 | maximumSizeLow) bytes, 0 meaning the file's
// size; a larger size extends a file mapped PAGE_READWRITE. `protect` is PAGE_READONLY (the file
// open for reading) or PAGE_READWRITE (for reading and writing). Only unnamed mappings of files
// are offered. Returns the mapping handle, or 0 with: ERROR_INVALID_HANDLE (also for
// INVALID_HANDLE_VALUE: there is no paging file), ERROR_ACCESS_DENIED when the file's access does
// not allow `protect`, ERROR_FILE_INVALID for an empty file and size 0, ERROR_INVALID_PARAMETER
// for another `protect`, a name, a directory or device, or a size beyond a read-only file's end.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);

// Maps `bytes` (0: up to the mapping's end) from the offset (offsetHigh << 32 | offsetLow), a
// multiple of the allocation granularity. `desiredAccess` is FILE_MAP_READ or FILE_MAP_WRITE
// (which reads as well). Returns the view's address, or null with: ERROR_INVALID_HANDLE,
// ERROR_MAPPED_ALIGNMENT for an offset off the granularity, ERROR_ACCESS_DENIED for FILE_MAP_WRITE
// on a read-only mapping or a view beyond the mapping's end, ERROR_INVALID_PARAMETER for other
// access bits.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);

// Releases the view that starts at `baseAddress`. ERROR_INVALID_ADDRESS for any other address.
BOOL UnmapViewOfFile(LPCVOID baseAddress);
