// OsdPixmapBmp.cpp - the BMP file of a pixmap.
#include "kvapi/kvstream/boards/OsdPixmapBmp.h"

#include <cstdio>
#include <vector>

namespace {

// Builds the 54-byte header in memory, low byte first whatever the host's byte order, then streams
// the picture to the file one row at a time. Each pixel's colour comes from the callback, so the
// pixel format stays with the caller.
void putU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
  putU16(out, value & 0xFFFF);
  putU16(out, value >> 16);
}

}  // namespace

int saveOsdPixmapBmp(const char* fileName, uint32_t width, uint32_t height,
                     const std::function<OsdRgb(uint32_t x, uint32_t y)>& colourAt) {
  // Rounds up to a multiple of 4: a width of 5 gives 15 bytes, padded to 16.
  const uint32_t rowSize = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> header;
  header.reserve(54);
  header.push_back('B');
  header.push_back('M');
  putU32(header, height * rowSize + 54);
  putU32(header, 0);
  putU32(header, 54);
  putU32(header, 40);
  putU32(header, width);
  putU32(header, height);
  putU16(header, 1);
  putU16(header, 24);
  putU32(header, 0);
  putU32(header, width * height * 3);
  for (int i = 0; i < 4; ++i) putU32(header, 0);

  std::FILE* file = fileName != nullptr ? std::fopen(fileName, "wb") : nullptr;
  if (file == nullptr) return -1;
  bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // The padding bytes keep this zero, as the loop writes only the first width x 3.
  std::vector<uint8_t> row(rowSize, 0);
  for (uint32_t line = height; written && line-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      const OsdRgb rgb = colourAt(x, line);
      row[x * 3] = rgb.blue;
      row[x * 3 + 1] = rgb.green;
      row[x * 3 + 2] = rgb.red;
    }
    written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  // fclose comes first in the test so that the file is closed even after a failed write.
  return std::fclose(file) == 0 && written ? 0 : -1;
}
