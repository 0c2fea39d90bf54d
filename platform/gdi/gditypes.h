// gditypes.h - the types of device contexts and bitmaps: handles, the bitmap information records
// with their file layout, raster operations and DIB constants.
//
// Every handle is a 32-bit key into the layer's tables, never a pointer; 0 is no object. The
// records are little-endian and unpadded, as they are stored in BMP files.
#pragma once

#include "platform/kernel/base/types.h"

using HDC = uint32_t;
using HGDIOBJ = uint32_t;
using HBITMAP = uint32_t;
using HPALETTE = uint32_t;
using HRGN = uint32_t;

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom row first; negative: top row first
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the information header is stored as 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "a palette entry is stored as 4 bytes");
static_assert(sizeof(BITMAPINFO) == 44, "header and first palette entry, unpadded");

// biCompression values.
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;

// Colour usage of the DIB calls.
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// Raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
