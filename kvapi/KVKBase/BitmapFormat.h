// BitmapFormat.h - the 25 bitmap formats and the planes each one is made of.
//
// Each format lists its planes in order: the plane's pixel format, whether its width and height
// are halved (rounded down), and which of the three pitch arguments of the format constructor
// gives its pitch. Values of 25 and above are valid tags without planes.
//
// Thread safety: constant tables; any thread.
#pragma once

#include <cstdint>

enum BitmapFormat : uint32_t {
  BITMAP_RGB32 = 0,
  BITMAP_BGR32 = 1,
  BITMAP_RGB24 = 2,
  BITMAP_BGR24 = 3,
  BITMAP_PACKED16 = 4,
  BITMAP_YUY2 = 5,
  BITMAP_NB8 = 6,
  BITMAP_NB16 = 7,
  BITMAP_RGBA_PLANAR = 8,
  BITMAP_RGB_PLANAR = 9,
  BITMAP_YUV422_PLANAR = 10,
  BITMAP_YCBCR422 = 11,
  BITMAP_YCBCR420 = 12,
  BITMAP_YCBCR422_16 = 13,
  BITMAP_YUV422_16 = 14,
  BITMAP_YCBCR420_16 = 15,
  BITMAP_PLANES3_A = 16,
  BITMAP_PLANES3_B = 17,
  BITMAP_PLANES3_C = 18,
  BITMAP_PLANES3_D = 19,
  BITMAP_YUV422_W16 = 20,
  BITMAP_W16 = 21,
  BITMAP_YUV422_B8 = 22,
  BITMAP_RGB16 = 23,
  BITMAP_RGB16_REDFIRST = 24,
};

struct BitmapPlaneLayout {
  uint32_t pixelFormat;
  bool halfWidth;
  bool halfHeight;
  int pitchArgument;  // 0, 1 or 2: P0, P1, P2; -1: always the default pitch
};

struct BitmapFormatLayout {
  uint32_t planeCount;
  BitmapPlaneLayout planes[4];
};

// The layout of `format`; a layout without planes for 25 and above.
const BitmapFormatLayout& bitmapFormatLayout(uint32_t format);
