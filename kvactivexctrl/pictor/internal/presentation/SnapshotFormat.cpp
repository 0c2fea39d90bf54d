// SnapshotFormat.cpp - row strides, grey palettes and the nearest palette entry.
#include "kvactivexctrl/pictor/internal/presentation/SnapshotFormat.h"

// Supplies the row and palette arithmetic shared by snapshot reading and writing; for example, 5
// pixels of 24 bits take 15 bytes, padded to 16.
int64_t snapshotRowStride(int bits, int64_t width) { return ((bits * width + 7) / 8 + 3) / 4 * 4; }

void fillGreyPalette(RGBQUAD* palette, int bits) {
  const int count = 1 << bits;
  for (int i = 0; i < count; ++i) {
    // The last entry is forced to full white: at 4 bits, entry 14 is 224 and entry 15 is 255
    // instead of 240.
    const int level = i == count - 1 ? 255 : i * (256 / count);
    const auto byte = static_cast<BYTE>(level);
    palette[i] = RGBQUAD{byte, byte, byte, 0};
  }
}

int nearestPaletteIndex(const RGBQUAD* palette, int count, uint32_t colour) {
  int best = 3 * 255 * 255;
  int result = 0;
  for (int i = 0; i < count; ++i) {
    const int grey = palette[i].rgbRed;
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int component = static_cast<int>((colour >> shift) & 0xFF);
      distance += (grey - component) * (grey - component);
    }
    if (distance < best) {
      best = distance;
      result = i;
    }
  }
  return result;
}
