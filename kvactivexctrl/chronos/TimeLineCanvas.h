// TimeLineCanvas.h - the off-screen picture the time line is composed in: 32-bit pixels with the
// fills, inversions, triangles, lines, hatches and centred text the views draw, copied to a
// device context in one block.
//
// Colours are COLORREF numbers (red in the low byte, green in bits 8-15, blue in bits 16-23).
// Rectangles include their left and top and exclude their right and bottom; everything is
// clipped to the canvas. Lines exclude their end point.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvactivexctrl/chronos/GlyphFont.h"
#include "platform/gdi/gdi.h"
#include "platform/user/usertypes.h"

using COLORREF = DWORD;

// The COLORREF of red, green and blue.
constexpr COLORREF rgbColor(int red, int green, int blue) {
  return static_cast<COLORREF>(red & 0xFF) | static_cast<COLORREF>(green & 0xFF) << 8 |
         static_cast<COLORREF>(blue & 0xFF) << 16;
}
// Each of red, green and blue of `color` times 50 / 100.
constexpr COLORREF halfColor(COLORREF color) {
  return rgbColor((color & 0xFF) * 50 / 100, (color >> 8 & 0xFF) * 50 / 100, (color >> 16 & 0xFF) * 50 / 100);
}

class TimeLineCanvas {
 public:
  TimeLineCanvas(int width, int height);

  int width() const { return w; }
  int height() const { return h; }
  // The pixel at (x, y) as a COLORREF; 0 outside.
  COLORREF pixel(int x, int y) const;

  void fill(const RECT& rect, COLORREF color);
  // Inverts every colour bit of the pixels of `rect`.
  void invert(const RECT& rect);
  // Diagonal lines rising to the right in `lines`, every 8 pixels of the canvas, over `back`.
  void hatch(const RECT& rect, COLORREF lines, COLORREF back);
  // The triangle of the three corners, edges included.
  void triangle(POINT a, POINT b, POINT c, COLORREF color);
  // A horizontal or vertical line from `from` up to `to` excluded, `width` pixels wide (a
  // width of 2 adds the column left of, or the row above, the line); `dotted` draws two
  // pixels of every four.
  void line(POINT from, POINT to, COLORREF color, int width, bool dotted);
  // `text` in `font` with its top at y, centred on x.
  void centredText(int x, int y, const std::u16string& text, const GlyphFont& font, COLORREF color);

  // Copies the picture onto `target` at (x, y) in one raster copy.
  void copyTo(HDC target, int x, int y) const;

 private:
  void put(int x, int y, COLORREF color);

  int w;
  int h;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};
