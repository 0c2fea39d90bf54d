// bstr.h - automation strings: length-prefixed UTF-16.
//
// A BSTR points at its first character. The 32-bit count of bytes (not characters) stands in the
// four bytes before it, and a 16-bit zero follows the last byte, so a BSTR reads as an ordinary
// terminated string too, while it may also hold zeros of its own. A null BSTR is a valid empty
// string for every reader. Each BSTR is owned by exactly one party, which frees it with
// SysFreeString.
//
// Thread safety: any thread; a BSTR itself is not shared.
#pragma once

#include "platform/com/base/comtypes.h"

// A copy of the terminated `text`; null for a null `text` or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// A string of `length` characters copied from `text`, or zeros when `text` is null; embedded
// zeros are kept. Null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A string of `length` bytes copied from `bytes` (zeros when null); the length may be odd.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
// Replace *string by a new copy of `text` (which may point into *string) and free the old one.
// FALSE, with *string unchanged, when memory runs out.
INT SysReAllocString(BSTR* string, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length);
// Frees `string`; null does nothing.
void SysFreeString(BSTR string);
// The length in characters (bytes / 2, rounded down) or in bytes; 0 for null.
UINT SysStringLen(BSTR string);
UINT SysStringByteLen(BSTR string);
