// blit.h - copying pixels into device contexts, stretched: between contexts and from a DIB in
// memory.
//
// A rectangle is an origin and an extent; a negative extent spans the pixels from origin +
// extent to origin - 1, and a source and destination whose extents differ in sign give a mirror
// image. Stretching takes for each destination pixel the source pixel under its centre, so rows
// and columns are repeated or dropped (no blending, whatever stretch mode a Windows context would
// have). Destination pixels outside the target and those whose source lies outside the source
// are left as they are. The only raster operation is SRCCOPY.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/gditypes.h"

// Copies the source rectangle of `source` onto the destination rectangle of `destination` (the
// two may be one context). FALSE with ERROR_INVALID_HANDLE for an unknown context and
// ERROR_NOT_SUPPORTED for a raster operation other than SRCCOPY.
BOOL StretchBlt(HDC destination, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop);

// Copies the source rectangle of the DIB `bits` described by `info` onto the destination
// rectangle of `destination`. The DIB is 32 bits per pixel, rows of 4 x biWidth bytes, either
// BI_RGB (each pixel copied as it is) or BI_BITFIELDS with the masks 0xFF0000, 0xFF00, 0xFF
// after the 40-byte header (each pixel copied with its top byte cleared); a positive biHeight
// stores the bottom row first and then measures ySrc from the bottom row, a negative one stores
// the top row first. `usage` is not read (the DIB has no palette). Returns
// the number of source scan lines, or 0 with ERROR_INVALID_HANDLE for an unknown context,
// ERROR_INVALID_PARAMETER for a null DIB or another format, ERROR_NOT_SUPPORTED for a raster
// operation other than SRCCOPY.
// REQUIRES: `bits` holds |biHeight| rows.
int StretchDIBits(HDC destination, int xDest, int yDest, int widthDest, int heightDest, int xSrc, int ySrc,
                  int widthSrc, int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
