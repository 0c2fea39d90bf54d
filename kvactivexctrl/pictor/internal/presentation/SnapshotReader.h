// SnapshotReader.h - reading a BMP file of 1, 4, 8, 16, 24 or 32 bits per pixel into a
// DibDescriptor, as stored or expanded to 32 bits per pixel.
//
// Rows are stored top row first. As stored (no kDibExpand32) each row holds the file's bytes
// of the row and `pitch` is the file's row stride; the padding bytes are 0. Under kDibExpand32
// every pixel becomes blue, green, red, 0 (palette entries, 5-bit components times 8 from a
// 16-bit file, the bytes of a 24-bit file; 32-bit rows as they are), `pitch` is 4 x width and the
// info's bit count 32. For 1, 4 and 8 bits a palette of 2^bits entries is read, whatever the
// colours-used count says; it follows the information header, which may be longer than 40 bytes.
//
// Rejected (0): a file that cannot be opened or does not start with "BM", a header cut short, a
// bit count other than those above, a width or height below 1, a pixel offset inside the headers
// or palette, pixels of more than 1 GiB, rows that run past the end of the file, and memory that
// cannot be had. Nothing is logged.
//
// Thread safety: each call works on its own file and buffers.
#pragma once

#include "kvactivexctrl/pictor/internal/presentation/SnapshotFormat.h"

// Reads `path` (opened with the C runtime, mode "rb") into `descriptor`: sets bits to the file's
// bits per pixel, info to its information header (image size recomputed, colours counts 0 after a
// palette), kDibPitch, and kDibOwnPalette with a palette. Returns 1; the caller then owns pixels
// and palette (leakFree). Returns 0 with palette and pixels null and the flags unchanged.
int loadBmp(const char* path, DibDescriptor* descriptor);
