// brush.h - solid brushes and the stock objects.
//
// Brushes are GDI objects: DeleteObject (dc.h) frees those made by CreateSolidBrush and leaves
// the stock ones.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

using COLORREF = DWORD;  // 0x00BBGGRR

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}

// GetStockObject indexes.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

// A brush of one colour. 0 with ERROR_NOT_ENOUGH_MEMORY.
HBRUSH CreateSolidBrush(COLORREF color);
// A stock brush; 0 with ERROR_INVALID_PARAMETER for another index.
HGDIOBJ GetStockObject(int index);
