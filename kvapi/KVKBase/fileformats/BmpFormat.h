// BmpFormat.h - the headers of uncompressed BMP files of planes: record layout, filling and the
// verbose dump.
//
// A file starts with the signature "BM", then the 52 bytes of BMPImageHeader (file header fields
// and the 40-byte information header), little-endian and unpadded. Pixel rows follow at
// dwDataOffset, bottom row first, each padded with zeros to a multiple of 4; a grey file has a
// palette of 256 entries (blue, green, red, 0) before them.
//
// Thread safety: plain data and functions; the dump shares standard output with the process.
#pragma once

#include <bit>
#include <cstdint>

struct BMPInfo {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};

struct BMPImageHeader {
  uint32_t dwFileSize;
  uint32_t dwReserved;
  uint32_t dwDataOffset;
  BMPInfo Info;
};

static_assert(sizeof(BMPImageHeader) == 52, "the header is read and written as one block");
static_assert(std::endian::native == std::endian::little, "the header block is little-endian");

// Bytes before the pixel rows of a colour file, and the palette of a grey file.
inline constexpr uint32_t kBmpHeadersSize = 54;
inline constexpr uint32_t kBmpGreyPaletteSize = 1024;

// Fills header for a 24-bit colour or 8-bit grey picture; returns the padded row length in bytes.
int fillBMPHeader(BMPImageHeader* header, int width, int height, bool colour);

// Writes the header fields to standard output, one "label: value" line each, flushing each line.
void dumpBMPHeader(const BMPImageHeader& header);
