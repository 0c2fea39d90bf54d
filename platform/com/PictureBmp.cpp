// PictureBmp.cpp - BMP files of OLE pictures.
#include "platform/com/PictureBmp.h"

#include <cstring>

namespace kvcom {

namespace {

// Converts between BMP file bytes and top-down 0x00RRGGBB pixels. The decoder reads the header
// fields, checks them and the palette and row extents against the file size, and only then
// allocates and copies. The encoder writes one fixed layout, 32 bits per pixel and bottom row
// first, which the decoder accepts for sides within its limit.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// At this limit an image of 4-byte pixels takes 16384 * 16384 * 4 = 2^30 bytes, which still fits
// the encoder's 32-bit size fields.
constexpr int32_t kMaxSide = 16384;

// Assembles the little-endian value byte by byte, so neither the host's byte order nor the
// alignment of `p` matters.
uint32_t read32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::optional<PicturePixels> decodePictureBmp(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
    return std::nullopt;
  const uint32_t dataOffset = read32(bytes + 10);
  const uint8_t* info = bytes + kFileHeaderSize;
  const uint32_t infoSize = read32(info);
  const int32_t width = static_cast<int32_t>(read32(info + 4));
  const int32_t rawHeight = static_cast<int32_t>(read32(info + 8));
  const uint16_t bits = read16(info + 14);
  const uint32_t compression = read32(info + 16);
  uint32_t colours = read32(info + 32);
  // The height is range-checked before it is negated below, as the smallest int32_t has no
  // positive counterpart.
  if (infoSize < kInfoHeaderSize || compression != 0 || width < 1 || width > kMaxSide || rawHeight == 0 ||
      rawHeight < -kMaxSide || rawHeight > kMaxSide || (bits != 8 && bits != 24 && bits != 32))
    return std::nullopt;
  const bool bottomUp = rawHeight > 0;
  const int32_t height = bottomUp ? rawHeight : -rawHeight;
  // A count of 0 means a full palette, and one above 256 is cut to what an 8-bit index can reach.
  if (bits == 8 && (colours == 0 || colours > 256)) colours = 256;
  const size_t paletteOffset = kFileHeaderSize + infoSize;
  if (bits == 8 && (paletteOffset > size || (size - paletteOffset) / 4 < colours)) return std::nullopt;
  // Rows are padded to 4 bytes: 3 pixels at 24 bits need 9 and take 12, 5 pixels at 8 bits take 8.
  const size_t rowBytes = (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
  // Dividing the remaining bytes avoids multiplying untrusted sizes. Two 12-byte rows need 24
  // bytes after dataOffset, the last row's padding included.
  if (dataOffset > size || (size - dataOffset) / rowBytes < static_cast<size_t>(height)) return std::nullopt;

  PicturePixels picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    // Flips bottom-up files: with height 3, output row 0 comes from stored row 2.
    const int32_t stored = bottomUp ? height - 1 - y : y;
    const uint8_t* row = bytes + dataOffset + static_cast<size_t>(stored) * rowBytes;
    uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* bgr = row + static_cast<size_t>(x) * (bits / 8);
      if (bits == 8) {
        const uint32_t index = row[x];
        // Palette entries are 4 bytes in blue, green, red order, like the pixels. An index past
        // the palette gives black instead of reading beyond it.
        bgr = index < colours ? bytes + paletteOffset + 4 * size_t{index} : nullptr;
      }
      out[x] = bgr ? (uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0]) : 0;
    }
  }
  return picture;
}

// `pixels` must hold width * height entries. Four bytes per pixel keep every row a multiple of 4,
// so no padding is written.
std::vector<uint8_t> encodePictureBmp(const PicturePixels& picture) {
  const uint32_t imageBytes = static_cast<uint32_t>(picture.width) * static_cast<uint32_t>(picture.height) * 4;
  std::vector<uint8_t> out;
  out.reserve(kFileHeaderSize + kInfoHeaderSize + imageBytes);
  out.push_back('B');
  out.push_back('M');
  // Whole file size: a 2 x 1 picture gives 54 + 8 = 62.
  put32(out, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize) + imageBytes);
  put32(out, 0);
  put32(out, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize));
  put32(out, kInfoHeaderSize);
  put32(out, static_cast<uint32_t>(picture.width));
  put32(out, static_cast<uint32_t>(picture.height));
  put16(out, 1);
  put16(out, 32);
  // Fills the last 24 of the 40 header bytes; zero compression is BI_RGB, and the image size may
  // be 0 for it.
  for (int i = 0; i < 6; ++i) put32(out, 0);
  for (int32_t y = picture.height - 1; y >= 0; --y)
    for (int32_t x = 0; x < picture.width; ++x)
      put32(out, picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)]);
  return out;
}

}  // namespace kvcom
