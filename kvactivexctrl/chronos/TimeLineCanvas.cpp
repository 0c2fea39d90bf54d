// TimeLineCanvas.cpp - the software rasteriser behind the time line's drawing.
#include "kvactivexctrl/chronos/TimeLineCanvas.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Swaps red and blue, as a COLORREF has red lowest and a canvas pixel has blue lowest: 0x0000FF
// becomes 0xFF0000. The top byte is dropped.
uint32_t toPixel(COLORREF color) { return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF); }
COLORREF toColor(uint32_t pixel) { return (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16; }

// The sign tells on which side of the line from o to a the point b lies, and 0 means on it. The
// products are 64-bit because two coordinate differences can exceed 32 bits when multiplied.
int64_t cross(POINT o, POINT a, POINT b) { return int64_t{a.x - o.x} * (b.y - o.y) - int64_t{a.y - o.y} * (b.x - o.x); }

}  // namespace

// Negative sizes become 0. `w` and `h` must stay declared before `pixels`, whose size is computed
// from them.
TimeLineCanvas::TimeLineCanvas(int width, int height)
    : w(std::max(width, 0)), h(std::max(height, 0)), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}

COLORREF TimeLineCanvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  return toColor(pixels[static_cast<size_t>(y) * w + x]);
}

void TimeLineCanvas::put(int x, int y, COLORREF color) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  pixels[static_cast<size_t>(y) * w + x] = toPixel(color);
}

void TimeLineCanvas::fill(const RECT& rect, COLORREF color) {
  const uint32_t value = toPixel(color);
  // Clipping happens in the loop bounds, so an empty or reversed rectangle simply runs no pass.
  for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, h); ++y)
    for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, w); ++x)
      pixels[static_cast<size_t>(y) * w + x] = value;
}

void TimeLineCanvas::invert(const RECT& rect) {
  for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, h); ++y)
    for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, w); ++x)
      pixels[static_cast<size_t>(y) * w + x] ^= 0x00FFFFFF;
}

void TimeLineCanvas::hatch(const RECT& rect, COLORREF lines, COLORREF back) {
  // The sum x + y is constant along a rising diagonal, and being counted from the canvas origin it
  // makes the lines of neighbouring bars continue each other.
  for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, h); ++y)
    for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, w); ++x)
      put(x, y, (x + y) % 8 == 7 ? lines : back);
}

void TimeLineCanvas::triangle(POINT a, POINT b, POINT c, COLORREF color) {
  // Its sign gives the winding of the corners, which differs between triangles pointing right and
  // left.
  const int64_t area = cross(a, b, c);
  const int left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
  const int top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const POINT p = {x, y};
      int64_t e0 = cross(a, b, p), e1 = cross(b, c, p), e2 = cross(c, a, p);
      // Flipping the signs for the opposite winding lets one test serve both: a pixel is inside
      // when no edge value is negative. Three equal corners still draw their single pixel.
      if (area < 0) e0 = -e0, e1 = -e1, e2 = -e2;
      if (e0 >= 0 && e1 >= 0 && e2 >= 0) put(x, y, color);
    }
}

void TimeLineCanvas::line(POINT from, POINT to, COLORREF color, int width, bool dotted) {
  const int dx = (to.x > from.x) - (to.x < from.x), dy = (to.y > from.y) - (to.y < from.y);
  const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
  // Equal end points give no steps and draw nothing.
  for (int i = 0; i < steps; ++i) {
    if (dotted && i % 4 >= 2) continue;
    const int x = from.x + dx * i, y = from.y + dy * i;
    put(x, y, color);
    if (width >= 2) dx == 0 ? put(x - 1, y, color) : put(x, y - 1, color);
  }
}

void TimeLineCanvas::centredText(int x, int y, const std::u16string& text, const GlyphFont& font, COLORREF color) {
  const int cell = font.cellWidth();
  if (cell <= 0) return;
  const int64_t left = int64_t{x} - font.textWidth(text) / 2;
  // Only the glyph pixels that fall on the canvas are visited, whatever the font's size.
  const int64_t firstRow = std::max<int64_t>(0, -int64_t{y}), lastRow = std::min<int64_t>(font.height, int64_t{h} - y);
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t cellLeft = left + static_cast<int64_t>(i) * cell;
    // Limits the columns to the canvas: a cell that starts at -3 begins with its column 3, and one
    // wholly outside has none.
    const int64_t firstColumn = std::max<int64_t>(0, -cellLeft), lastColumn = std::min<int64_t>(cell, w - cellLeft);
    // Scales the glyph's grid of 6 by 8 to the cell by integer division: in a cell 12 wide,
    // columns 0 and 1 both read glyph column 0.
    for (int64_t py = firstRow; py < lastRow; ++py)
      for (int64_t px = firstColumn; px < lastColumn; ++px)
        if (GlyphFont::glyphBit(text[i], static_cast<int>(px * 6 / cell), static_cast<int>(py * 8 / font.height)))
          put(static_cast<int>(cellLeft + px), static_cast<int>(y + py), color);
  }
}

void TimeLineCanvas::copyTo(HDC target, int x, int y) const {
  if (w == 0 || h == 0) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A negative height declares the rows top first, as `pixels` stores them; a positive one would
  // turn the picture upside down.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  // Rows of 32-bit pixels need no padding, so the vector can be handed over as it is.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(target, x, y, w, h, 0, 0, w, h, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}
