// SnapshotWriter.h - saving the picture the display control shows as a BMP file of 1, 4, 8, 16,
// 24 or 32 bits per pixel.
//
// The source is 32-bit RGB or packed YCbCr 4:2:2 (SnapshotFormat.h); YCbCr samples become R, G, B
// through the studio-range conversions (YCbCrSamples.h). By the file's bits per pixel b:
//   32       the source's four bytes per pixel as they are (converted B, G, R, 0 from YCbCr)
//   24       B, G, R
//   16       (R >> 3) << 10 | (G >> 3) << 5 | B >> 3, little-endian, top bit 0
//   1, 4, 8  the nearest palette entry (nearestPaletteIndex), packed from the most significant bit
// A 1, 4 or 8-bit file carries a grey palette built here (kDibGreyPalette), or the caller's
// (kDibOwnPalette); with neither flag the descriptor's palette is used, and the grey one when it
// is null. Under kDibFieldDoubled every source row is written twice and the file has twice the
// height of the picture.
//
// Thread safety: each call works on its own file and buffers.
#pragma once

#include <cstdint>

#include "kvactivexctrl/pictor/internal/presentation/SnapshotFormat.h"

// Writes `descriptor`'s picture to the file `path` (UTF-8), creating or emptying it, shared for
// reading, writing and deleting. Returns 1 when the file has been written, also when the source is
// neither 32-bit RGB nor tagged packed YCbCr (the file then holds the headers and palette only).
// Returns 0 for bits other than 1, 4, 8, 16, 24 or 32 (the file is left empty), when memory cannot
// be had, and when the file cannot be created or written (the error is logged as caught; a file
// cut short by a failed write stays). `systemCode`, when not null, receives the system code of
// that file failure, and 0 for every other result.
// REQUIRES: a positive width and height; an even width for packed YCbCr (an odd last pixel is
// written black).
int convertSnapshot(const char* path, DibDescriptor* descriptor, uint32_t* systemCode = nullptr);
