// FrameBufferType.h - the system-wide numbers of the picture layouts that the decoder writes and
// the stream descriptor reports.
#pragma once

#include <cstdint>

enum FrameBufferType : uint32_t {
  FRAMEBUF_565 = 0,           // 16-bit RGB
  FRAMEBUF_RGB = 1,           // R, G, B, spare
  FRAMEBUF_BGR = 2,           // B, G, R, spare
  FRAMEBUF_YUY2 = 3,          // packed YCbCr 4:2:2: Y0, Cb, Y1, Cr
  FRAMEBUF_RGB24 = 4,         // R, G, B
  FRAMEBUF_BGR24 = 5,         // B, G, R
  FRAMEBUF_NB8 = 6,           // grey bytes
  FRAMEBUF_NB8M4 = 7,         // no Bitmap form
  KVCOMPRESSEDBITSTREAM = 8,  // a compressed bit stream, not a picture
  FRAMEBUF_UNKNOWN = 9,
};
