// virtualmem.h - committed pages (VirtualAlloc, VirtualFree) and the system's page and
// allocation figures (GetSystemInfo).
//
// The allocation granularity is the designed system's 65536, so that file views are placed as
// the system's code expects; pages are 4096 bytes.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

inline constexpr DWORD kPageSize = 4096;
inline constexpr DWORD kAllocationGranularity = 65536;

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_RELEASE = 0x8000;

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;

inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};

// Architecture AMD64, page size 4096, granularity 65536, the processors the process may use
// (and a mask with that many low bits); the other fields are 0.
void GetSystemInfo(SYSTEM_INFO* info);

// Committed, zeroed, read-write memory of `size` bytes rounded up to whole pages, at a page
// boundary. Only a new region is offered: `address` null, `allocationType` MEM_COMMIT (with or
// without MEM_RESERVE), `protect` PAGE_READWRITE; otherwise null with ERROR_INVALID_PARAMETER
// (also for size 0), or ERROR_NOT_ENOUGH_MEMORY.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// Releases a whole region from VirtualAlloc: `size` 0 and MEM_RELEASE, else
// ERROR_INVALID_PARAMETER; ERROR_INVALID_ADDRESS for an address VirtualAlloc did not return.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
