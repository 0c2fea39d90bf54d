// Bmp24.h - the bytes of a 24-bit BMP file made in memory, for the tests that load pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A bottom-up 24-bit BI_RGB BMP of `width` x `height`: `colour(x, y)` gives pixel (x, y), y = 0
// the top row, as 0x00RRGGBB.
template <typename Colour>
std::vector<uint8_t> bmp24(int width, int height, Colour colour) {
  const int row = (width * 3 + 3) & ~3;
  const uint32_t size = 54 + static_cast<uint32_t>(row * height);
  std::vector<uint8_t> out(size, 0);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = colour(x, y);
      uint8_t* p = &out[54 + static_cast<size_t>((height - 1 - y) * row + x * 3)];
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  return out;
}
