// SnapshotFormat.h - the picture description that snapshot files are written from and read into,
// and what the writer and reader share: row strides and the grey palettes.
//
// A snapshot file is a BMP file (BmpFormat.h): "BM", the file header fields, a 40-byte
// information header, 2^b palette entries for b = 1, 4 or 8 bits per pixel, then the rows bottom
// row first, each padded with zeros to a multiple of 4 bytes.
//
// Pictures in memory, told by the info header: bit count 32 is blue, green, red and an unused
// byte per pixel; bit count 16 with compression kDibPackedYCbCr is packed YCbCr 4:2:2 (Y of the
// even pixel, Cb, Y of the odd pixel, Cr). That compression tag never reaches a file.
//
// Thread safety: plain data and pure functions.
#pragma once

#include <cstdint>

#include "kvapi/KVKBase/fileformats/BmpFormat.h"
#include "platform/gdi/gditypes.h"

// DibDescriptor::flags.
inline constexpr uint32_t kDibGreyPalette = 1;    // the writer builds a grey palette for 1, 4, 8 bits
inline constexpr uint32_t kDibOwnPalette = 2;     // `palette` holds the caller's palette
inline constexpr uint32_t kDibPitch = 4;          // `pitch` is valid; otherwise rows are packed
inline constexpr uint32_t kDibExpand32 = 8;       // the reader expands every pixel to 32 bits
inline constexpr uint32_t kDibFieldDoubled = 16;  // every source row is written twice

// The info header's compression tag of packed YCbCr 4:2:2 in memory.
inline constexpr uint32_t kDibPackedYCbCr = 128;

// A picture in memory, owned by the caller.
struct DibDescriptor {
  uint32_t flags;
  uint32_t bits;  // bits per pixel of the file
  BMPInfo info;   // the picture in memory; width and height positive
  RGBQUAD* palette;
  uint8_t* pixels;  // top row first
  int32_t pitch;    // bytes from one row to the next
};

// Bytes of one file row of `width` pixels at `bits` per pixel, padded to a multiple of 4.
int64_t snapshotRowStride(int bits, int64_t width);

// Fills the 2^bits entries (bits 1, 4 or 8) of the grey palette: entry 0 black, the last white,
// entry i between them i * (256 / 2^bits) in each colour; reserved bytes 0.
void fillGreyPalette(RGBQUAD* palette, int bits);

// The index of the entry nearest to `colour` (blue, green, red from the lowest byte up), measured
// against each entry's red byte in all three components; the lowest index wins among equals.
// REQUIRES: count >= 1 and some entry is nearer than 3 * 255^2 (every grey palette is).
int nearestPaletteIndex(const RGBQUAD* palette, int count, uint32_t colour);
