// OsdPixmapBmp.h - writes a pixmap's picture as an uncompressed 24-bit BMP file.
//
// Layout: file header ("BM", file size = height x padded row + 54, 0, data offset 54), info
// header (40, width, height, 1 plane, 24 bits, no compression, image size width x height x 3,
// then four zeros), then the rows bottom-up, each width x 3 bytes in blue, green, red order padded
// with zeros to a multiple of 4.
//
// Thread safety: touches only its arguments and the file.
#pragma once

#include <cstdint>
#include <functional>

struct OsdRgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// Writes `fileName` (a Linux path) with the colour that `colourAt(x, y)` gives for each pixel
// (y = 0 is the top row). Returns -1 when the file cannot be created or written, else 0.
int saveOsdPixmapBmp(const char* fileName, uint32_t width, uint32_t height,
                     const std::function<OsdRgb(uint32_t x, uint32_t y)>& colourAt);
