// TestPattern.h - the moving test picture of the bundled server, one field at a time.
//
// A field is packed YCbCr 4:2:2 (Y0 Cb Y1 Cr), `width` x `height` lines: eight colour bars over
// the upper two thirds, black below with two lines of text in the built-in font (the field
// number and a time text of the caller's), and a box that moves kBoxStep pixels to the right per
// field, wrapping at the right edge. The bars are drawn once; a field is a copy of them with the
// box and the text drawn over it.
//
// Thread safety: render writes only its output; one object may render on several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvvideoserver {

class TestPattern {
 public:
  static constexpr int32_t kBoxStep = 4;
  static constexpr int32_t kBoxWidth = 64;
  static constexpr int32_t kTextX = 48;

  // REQUIRES: width even and at least 2 x kBoxWidth, height at least 48.
  TestPattern(int32_t width, int32_t height);

  int32_t width() const { return fieldWidth; }
  int32_t height() const { return fieldHeight; }
  // The line the box's top and the first text line start at.
  int32_t boxTop() const { return fieldHeight / 3; }
  int32_t textTop() const { return fieldHeight * 2 / 3 + 8; }
  // The left edge of the box in field `number`.
  int32_t boxLeft(uint32_t number) const;

  // Field `number` with `timeText` into `out` (resized to width x height x 2 bytes).
  void render(uint32_t number, const std::string& timeText, std::vector<uint8_t>& out) const;

 private:
  int32_t fieldWidth;
  int32_t fieldHeight;
  std::vector<uint8_t> bars;
};

}  // namespace kvvideoserver
