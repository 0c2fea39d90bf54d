// PictureBmp.h - the BMP bytes of an OLE picture: decoding into 32-bit pixels and encoding them.
//
// Decoding takes BITMAPFILEHEADER + BITMAPINFOHEADER (40 bytes or more) with 8 bits per pixel
// (a palette of biClrUsed entries, 256 when 0), 24 or 32 bits, BI_RGB, either row order. It
// rejects anything else, sizes above 16384 x 16384, and files shorter than their rows.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvcom {

struct PicturePixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // top row first, 0x00RRGGBB
};

std::optional<PicturePixels> decodePictureBmp(const uint8_t* bytes, size_t size);
// A 32-bit bottom-up BMP file of `picture`.
std::vector<uint8_t> encodePictureBmp(const PicturePixels& picture);

}  // namespace kvcom
