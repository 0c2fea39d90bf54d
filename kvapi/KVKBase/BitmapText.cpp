// BitmapText.cpp - text in the built-in font on YCbCr 4:2:2 bitmaps, and keyed clearing.
#include <cstdarg>
#include <cstdio>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/BitmapFont.h"

namespace {

// Formats text into a bounded buffer and draws it only when the whole line fits into a YUY2 or
// planar 4:2:2 picture. The two public print functions differ only in where the colour bytes come
// from, and both return the glyph drawer's result, or 0 when nothing is drawn. Keyed clearing is
// separate: it zeroes samples wherever another picture's luma equals a given value.
constexpr int kTextBuffer = 2048;
constexpr int kGlyphClearance = 15;  // rows below y that a text line needs inside the picture

int measure(const char* text) {
  int width = 0;
  for (const char* c = text; *c != '\0'; ++c) width += glyphWidth(findGlyph(*c));
  return width;
}

int drawFormatted(Bitmap& bitmap, int x, int y, uint8_t c0, uint8_t c1, uint8_t c2, const char* format, va_list args) {
  char text[kTextBuffer];
  // Longer text is cut to 2047 characters and still terminated, so measure finds its end.
  std::vsnprintf(text, sizeof text, format, args);
  const int64_t width = measure(text);
  const uint32_t f = bitmap.getFormat();
  if (f != BITMAP_YUY2 && f != BITMAP_YCBCR422) return 0;
  // Text that does not fit is dropped whole, not clipped. The sum is 64-bit, so a large x cannot
  // wrap. With height 480 the last accepted y is 464.
  if (x < 0 || x + width > int64_t{bitmap.getWidth()} || y < 0 || y >= int64_t{bitmap.getHeight()} - kGlyphClearance)
    return 0;
  const Plane& p0 = *bitmap.getPlane(0);
  // A YUY2 pixel takes two bytes, so the row step is passed in pixels: a pitch of 1440 becomes
  // 720.
  if (f == BITMAP_YUY2) return drawTextYuy2(text, x, y, p0.getRow(0), int32_t(p0.getPitch() / 2), c0, c1, c2);
  const Plane& p1 = *bitmap.getPlane(1);
  const Plane& p2 = *bitmap.getPlane(2);
  return drawTextPlanar(text, x, y, p0.getRow(0), p1.getRow(0), p2.getRow(0), int32_t(p0.getPitch()),
                        int32_t(p1.getPitch()), int32_t(p2.getPitch()), c0, c1, c2);
}

}  // namespace

int Bitmap::printText(Bitmap& bitmap, int x, int y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int advance =
      drawFormatted(bitmap, x, y, bitmap.m_drawColour[0], bitmap.m_drawColour[1], bitmap.m_drawColour[2], format, args);
  va_end(args);
  return advance;
}

int Bitmap::printTextWithColour(Bitmap& bitmap, int x, int y, uint8_t c0, uint8_t c1, uint8_t c2, const char* format,
                                ...) {
  va_list args;
  va_start(args, format);
  const int advance = drawFormatted(bitmap, x, y, c0, c1, c2, format, args);
  va_end(args);
  return advance;
}

// The key must be at least as large as this picture, whose size drives the loops. One matching
// pixel clears the chroma its pair shares, so the neighbour loses its colour too. A value above
// 255 matches nothing.
void Bitmap::clearWhereKey(const Bitmap& key, uint32_t value) {
  if (m_format != BITMAP_YCBCR422 || key.m_format != BITMAP_YCBCR422) return;
  for (uint32_t y = 0; y < m_height; ++y) {
    const uint8_t* k = key.m_planes[0]->getRow(int(y));
    uint8_t* luma = m_planes[0]->getRow(int(y));
    uint8_t* cb = m_planes[1]->getRow(int(y));
    uint8_t* cr = m_planes[2]->getRow(int(y));
    for (uint32_t x = 0; x < m_width; ++x)
      if (k[x] == value) luma[x] = cb[x / 2] = cr[x / 2] = 0;
  }
}
