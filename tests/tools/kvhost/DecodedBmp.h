// DecodedBmp.h - the pixels of a 24-bit BI_RGB BMP file, as the host's snapshots write them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvtest {

// 0x00RRGGBB, top row first, with the size in `width` x `height`; empty when the file is not
// such an image.
inline std::vector<uint32_t> decodedBmp(const std::string& path, int& width, int& height) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto word = [&](size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
  };
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 24) return {};
  width = word(18);
  height = word(22);
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (bytes.size() != word(10) + rowBytes * height) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bytes.data() + word(10) + rowBytes * (height - 1 - y);
    for (int x = 0; x < width; ++x) pixels[y * width + x] = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
  }
  return pixels;
}

}  // namespace kvtest
