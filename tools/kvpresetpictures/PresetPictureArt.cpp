// PresetPictureArt.cpp - the text set once in the built-in font, then magnified onto the ground.
#include "tools/kvpresetpictures/PresetPictureArt.h"

#include <cstddef>

#include "kvapi/KVKBase/BitmapFont.h"

namespace {

constexpr uint8_t kUnset = 0, kSet = 255;

// The text as the font painter draws it into a YCbCr 4:2:2 strip of the font's height; only the
// luma bytes are read.
struct TextMask {
  int32_t width = 0;  // even, and past the last luma sample the painter touches
  std::vector<uint8_t> yuy2;

  bool at(int32_t x, int32_t y) const { return yuy2[(static_cast<size_t>(y) * width + x) * 2] == kSet; }
};

TextMask setText(const char* text) {
  TextMask mask;
  int32_t advance = 0;
  for (const char* c = text; *c != '\0'; ++c) advance += glyphWidth(findGlyph(*c)) + 2;
  mask.width = (advance + 1) / 2 * 2;
  mask.yuy2.assign(static_cast<size_t>(mask.width) * kBuiltinGlyphRows * 2, kUnset);
  drawTextYuy2(text, 0, 0, mask.yuy2.data(), mask.width, kSet, kUnset, kUnset);
  return mask;
}

}  // namespace

std::vector<uint8_t> drawPresetField(const char* text, int32_t width, int32_t fieldHeight) {
  const TextMask mask = setText(text);
  const int32_t left = (width - mask.width * kMagnifyX) / 2 / 2 * 2;
  const int32_t top = (fieldHeight - kBuiltinGlyphRows * kMagnifyY) / 2;
  std::vector<uint8_t> field(static_cast<size_t>(width) * fieldHeight * 2);
  for (int32_t y = 0; y < fieldHeight; ++y)
    for (int32_t x = 0; x < width; x += 2) {
      uint8_t* pair = &field[(static_cast<size_t>(y) * width + x) * 2];
      const int32_t row = (y - top) / kMagnifyY;
      const bool inRows = y >= top && row < kBuiltinGlyphRows;
      auto lit = [&](int32_t sx) {
        const int32_t column = (sx - left) / kMagnifyX;
        return inRows && sx >= left && column < mask.width && mask.at(column, row);
      };
      const bool a = lit(x), b = lit(x + 1);
      pair[0] = a ? kTextLuma : kGroundLuma;
      pair[2] = b ? kTextLuma : kGroundLuma;
      pair[1] = a || b ? kTextChroma : kGroundCb;
      pair[3] = a || b ? kTextChroma : kGroundCr;
    }
  return field;
}
