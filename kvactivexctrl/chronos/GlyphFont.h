// GlyphFont.h - the control's text face: fixed 5 x 7 glyphs of printable ASCII, scaled to a cell
// height in pixels.
//
// A cell is 6 x 8 glyph units (one unit of spacing to the right and below), scaled to `height`
// pixels; the face name is kept for the caller but every face draws the same glyphs. Characters
// outside printable ASCII draw as "?".
//
// Thread safety: immutable after construction; any thread.
#pragma once

#include <string>

struct GlyphFont {
  int height = 0;    // cell height in pixels; 0 draws nothing
  std::string face;  // the face the font was made for

  // Width in pixels of one character cell.
  int cellWidth() const;
  // Width of `text` in pixels.
  int textWidth(const std::u16string& text) const;
  // Whether glyph unit (column, row) of `c` is set; column 0-5, row 0-7.
  static bool glyphBit(char16_t c, int column, int row);
};
