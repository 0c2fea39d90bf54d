// Kv2OsdPixmap.h - the on-screen-display pixmap of the second-generation boards.
//
// A pixel is the 32-bit word (Cb << 24) | (Y << 16) | (blend << 8) | Cr, in video levels. The
// blend byte is the overlay's transparency: 0x60 opaque, 0x40 25 %, 0x20 50 %, 0x00 75 %, 0x80
// (and any other value) fully transparent. The board buffer (20 + 4 x width x height bytes,
// allocated zeroed) holds x, y, width and height, then the pixel rows.
//
// Thread safety: none; one thread draws on a pixmap at a time.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/boards/OsdPixmap.h"

class Kv2OsdPixmap : public OsdPixmap {
 public:
  static constexpr uint32_t kBlack = 0x80106080;

  // Throws std::bad_alloc when the board buffer cannot be had.
  Kv2OsdPixmap(uint32_t width, uint32_t height);

  int setPixel(int32_t x, int32_t y, uint32_t value) override;
  void clear() override;
  // Returns -1 for a corner outside, -2 for a rectangle cut at the right or bottom edge (the part
  // inside is drawn), else 0.
  int fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value, bool filled) override;
  // drawTextBox with the background's blend byte set from `transparency` (a percentage).
  int drawTextBoxBlend(const char* text, int32_t x, int32_t y, int32_t size, uint32_t foreground, uint32_t background,
                       int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY, int32_t transparency) override;
  // Transparent pixels (blend bit 7 set) take the given colour; the others are converted from
  // YCbCr.
  int saveBmp(const char* fileName, uint8_t red, uint8_t green, uint8_t blue) override;
  // Every pixel of the glyph box: Cb, Y, Cr and the transparency interpolated from background to
  // foreground by coverage / 256.
  void drawGlyphTwoColours(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t rows,
                           uint32_t foreground, uint32_t background) override;
  // Outlined in black; a covered pixel takes `value` with its Y scaled by coverage / 256.
  void drawGlyph(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t rows,
                 uint32_t value) override;

  // The transparency percentage of a blend byte, and the blend byte of a percentage.
  static int32_t transparencyOf(uint8_t blend);
  static uint8_t blendOf(int32_t transparency);

 private:
  uint32_t* row(uint32_t y) const { return reinterpret_cast<uint32_t*>(pixels) + size_t{y} * width; }
};
