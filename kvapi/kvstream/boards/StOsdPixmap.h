// StOsdPixmap.h - the on-screen-display pixmap of the four-channel boards.
//
// A pixel is one byte, the colour index itself (0 to 7 the encoder's palette, 8 transparent).
// The board buffer (17 + width x height bytes, allocated zeroed) holds x, y, width and height,
// then the pixel rows.
//
// Thread safety: none; one thread draws on a pixmap at a time.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/boards/OsdPixmap.h"

class StOsdPixmap : public OsdPixmap {
 public:
  static constexpr uint8_t kWhite = 3;
  static constexpr uint8_t kRed = 5;
  static constexpr uint8_t kBlack = 7;

  // Throws std::bad_alloc when the board buffer cannot be had.
  StOsdPixmap(uint32_t width, uint32_t height);

  int setPixel(int32_t x, int32_t y, uint32_t value) override;
  void clear() override;
  // Returns -1 for a corner outside, else 0 (a rectangle past the right or bottom edge is cut).
  int fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value, bool filled) override;
  // drawTextBox whose background is a checkerboard: the box's pixels whose column plus row,
  // counted from its corner, is even; the others keep what they had. `transparency` is unused.
  int drawTextBoxBlend(const char* text, int32_t x, int32_t y, int32_t size, uint32_t foreground, uint32_t background,
                       int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY, int32_t transparency) override;
  // Each index (above 8 counts as 8) through the palette's RGB values; 8 takes the given colour.
  int saveBmp(const char* fileName, uint8_t red, uint8_t green, uint8_t blue) override;
  // White and red as drawGlyph; any other foreground sets every pixel of the glyph box, to the
  // foreground where coverage ≥ 200, else to the background.
  void drawGlyphTwoColours(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t rows,
                           uint32_t foreground, uint32_t background) override;
  // White: outlined in black on the grey ramp (coverage / 64). Red: outlined in black, 5 where
  // coverage > 200 else 4. Any other value: pixels of coverage ≥ 200 only.
  void drawGlyph(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t rows,
                 uint32_t value) override;
};
