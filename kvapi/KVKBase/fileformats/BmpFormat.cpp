// BmpFormat.cpp - filling and dumping BMP headers.
#include "kvapi/KVKBase/fileformats/BmpFormat.h"

#include <cstdio>

// Fills the header block of an uncompressed BMP from the picture's size and kind, and prints such
// a block field by field. Colour means 24 bits and no palette; grey means 8 bits with a palette
// between headers and pixels. The returned row length is what the file size is computed from.
int fillBMPHeader(BMPImageHeader* header, int width, int height, bool colour) {
  // Rounds up to a multiple of 4: a colour width of 5 needs 15 bytes and gets 16.
  const int row = ((colour ? 3 * width : width) + 3) / 4 * 4;
  const uint32_t palette = colour ? 0 : kBmpGreyPaletteSize;
  header->dwFileSize = static_cast<uint32_t>(row) * static_cast<uint32_t>(height) + palette + kBmpHeadersSize;
  header->dwReserved = 0;
  // 54 for colour, 1078 for grey.
  header->dwDataOffset = palette + kBmpHeadersSize;
  header->Info.biSize = 40;
  header->Info.biWidth = width;
  header->Info.biHeight = height;
  header->Info.biPlanes = 1;
  header->Info.biBitCount = colour ? 24 : 8;
  header->Info.biCompression = 0;
  header->Info.biSizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * (colour ? 3 : 1);
  header->Info.biXPelsPerMeter = header->Info.biYPelsPerMeter = colour ? 0 : 2835;
  header->Info.biClrUsed = header->Info.biClrImportant = colour ? 0 : 256;
  return row;
}

namespace {

// The wide parameter holds signed and unsigned 32-bit fields alike without changing their value.
void line(const char* label, long long value) {
  std::printf("%s%lld\n", label, value);
  std::fflush(stdout);
}

}  // namespace

void dumpBMPHeader(const BMPImageHeader& h) {
  line("dwFileSize: ", h.dwFileSize);
  line("dwReserved: ", h.dwReserved);
  line("dwDataOffset: ", h.dwDataOffset);
  std::printf("\n");
  std::fflush(stdout);
  line("Info.biSize: ", h.Info.biSize);
  line("Info.biWidth: ", h.Info.biWidth);
  line("Info.biHeight: ", h.Info.biHeight);
  line("Info.biPlanes: ", h.Info.biPlanes);
  line("Info.biBitCount: ", h.Info.biBitCount);
  line("Info.biCompression: ", h.Info.biCompression);
  line("Info.biSizeImage: ", h.Info.biSizeImage);
  line("Info.biXPelsPerMeter: ", h.Info.biXPelsPerMeter);
  line("Info.biYPelsPerMeter: ", h.Info.biYPelsPerMeter);
  line("Info.biClrUsed: ", h.Info.biClrUsed);
  line("Info.biClrImportant: ", h.Info.biClrImportant);
}
