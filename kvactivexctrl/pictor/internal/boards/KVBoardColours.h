// KVBoardColours.h - the on-screen-display colours of a board output: COLORREF values packed as
// the studio-range luma and chroma words the OSD pixmaps draw with.
//
// From a COLORREF 0x00BBGGRR (the top byte of a background value is its opacity):
//   Y  = 16  + 0.257 R + 0.504 G + 0.098 B
//   Cb = 128 - 0.148 R - 0.291 G + 0.439 B
//   Cr = 128 + 0.439 R - 0.368 G - 0.071 B
// each in double precision, truncated toward zero and clamped to 0..255. A text colour packs as
// Cb << 24 | Y << 16 | Cr; a background as Cb << 24 | Y << 16 | opacity << 8 | Cr.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

struct OsdLumaChroma {
  uint32_t y;
  uint32_t cb;
  uint32_t cr;
};

OsdLumaChroma osdLumaChroma(uint32_t colorref);
uint32_t packOsdTextColour(uint32_t colorref);
uint32_t packOsdBackColour(uint32_t colorrefWithOpacity);
