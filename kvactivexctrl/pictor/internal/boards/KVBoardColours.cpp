// KVBoardColours.cpp - BT.601 studio-range conversion of OSD colours.
#include "kvactivexctrl/pictor/internal/boards/KVBoardColours.h"

namespace {

// Turns a COLORREF into luma and chroma and packs them into one 32-bit word for the OSD pixmap.
// Both packers go through osdLumaChroma, which ignores the top byte, so a background's opacity
// never affects its colour.
uint32_t clampedByte(double value) {
  const int64_t truncated = static_cast<int64_t>(value);
  if (truncated < 0) return 0;
  if (truncated > 255) return 255;
  return static_cast<uint32_t>(truncated);
}

}  // namespace

OsdLumaChroma osdLumaChroma(uint32_t colorref) {
  const double r = colorref & 0xFF;
  const double g = (colorref >> 8) & 0xFF;
  const double b = (colorref >> 16) & 0xFF;
  return {clampedByte(16.0 + 0.257 * r + 0.504 * g + 0.098 * b), clampedByte(128.0 - 0.148 * r - 0.291 * g + 0.439 * b),
          clampedByte(128.0 + 0.439 * r - 0.368 * g - 0.071 * b)};
}

uint32_t packOsdTextColour(uint32_t colorref) {
  const OsdLumaChroma c = osdLumaChroma(colorref);
  // Pure red, 0x000000FF, gives Y 81, Cb 90 and Cr 239, packed as 0x5A5100EF.
  return c.cb << 24 | c.y << 16 | c.cr;
}

uint32_t packOsdBackColour(uint32_t colorrefWithOpacity) {
  const OsdLumaChroma c = osdLumaChroma(colorrefWithOpacity);
  // Black with opacity 0x40 packs as 0x80104080.
  return c.cb << 24 | c.y << 16 | (colorrefWithOpacity >> 24) << 8 | c.cr;
}
