// TestPattern.h - the moving test picture of the bundled server, one field at a time.
//
// A field is packed YCbCr 4:2:2 (Y0 Cb Y1 Cr), `width` x `height` lines: eight colour bars over
// the upper two thirds and black below (the background, drawn once), a box that moves kBoxStep
// pixels to the right per field and wraps at the right edge, and two lines of text in the
// built-in font below the bars: "FIELD <number>" and a time text of the caller's. Every
// character has a cell of its own, kCellWidth pixels wide, so that what one character paints
// never meets what another or the box paints: a field is its background with independent
// pieces painted over it, which the coder caches one by one (PatternCoder.h).
//
// Thread safety: const members only write their outputs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvvideoserver {

class TestPattern {
 public:
  static constexpr int32_t kBoxStep = 4;
  static constexpr int32_t kBoxWidth = 64;
  static constexpr int32_t kTextX = 48;
  static constexpr int32_t kCellWidth = 8;  // the widest glyph, 7 columns, and the pair it ends in
  static constexpr int32_t kLineSpacing = 16;

  // REQUIRES: width even and at least 2 x kBoxWidth, height at least 48.
  TestPattern(int32_t width, int32_t height);

  int32_t width() const { return fieldWidth; }
  int32_t height() const { return fieldHeight; }
  int32_t boxTop() const { return fieldHeight / 3; }
  int32_t boxHeight() const { return fieldHeight / 6; }
  // The top line of text line 0; line 1 is kLineSpacing lower.
  int32_t textTop() const { return fieldHeight * 2 / 3 + 8; }
  // The left edge of the box in field `number`.
  int32_t boxLeft(uint32_t number) const;
  // The two text lines of field `number`.
  static std::array<std::string, 2> lines(uint32_t number, const std::string& timeText);

  const std::vector<uint8_t>& background() const { return bars; }
  // Paints the box with its left edge at `left` into `field`.
  void paintBox(int32_t left, std::vector<uint8_t>& field) const;
  // Paints `character` into cell `cell` of text line `line` (0 or 1) of `field`; a blank paints
  // nothing.
  void paintCharacter(int line, int cell, char character, std::vector<uint8_t>& field) const;

  // Field `number` with `timeText` into `out` (resized to width x height x 2 bytes).
  void render(uint32_t number, const std::string& timeText, std::vector<uint8_t>& out) const;

 private:
  int32_t fieldWidth;
  int32_t fieldHeight;
  std::vector<uint8_t> bars;
};

}  // namespace kvvideoserver
