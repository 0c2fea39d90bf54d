// charcase.h - case conversion of 8-bit (ANSI code page) and UTF-16 character buffers in place.
//
// The mapping is the user locale's simple one-to-one case mapping for Latin (Basic, Latin-1,
// Extended-A), Greek and Cyrillic letters; characters outside these blocks, and letters whose
// other case is not one unit (or, for the 8-bit forms, has no Windows-1252 byte), stay as they
// are. Lengths count units (bytes or UTF-16 units); zero units are converted like any other.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

// Convert the first `length` units of `buffer` and return `length`; 0 for a null buffer.
DWORD CharUpperBuffA(LPSTR buffer, DWORD length);
DWORD CharLowerBuffA(LPSTR buffer, DWORD length);
DWORD CharUpperBuffW(LPWSTR buffer, DWORD length);
DWORD CharLowerBuffW(LPWSTR buffer, DWORD length);
