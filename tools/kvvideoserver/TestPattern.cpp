// TestPattern.cpp - bars, box and text of the test picture.
#include "tools/kvvideoserver/TestPattern.h"

#include "kvapi/KVKBase/BitmapFont.h"

namespace kvvideoserver {

namespace {

// Paints the test picture into packed 4:2:2 buffers in units of two pixels. The bars are drawn
// once at construction; the box and the characters are painted over a copy, either all together by
// render or one at a time by a caller that wants them separately. Positions follow from the field
// number and the picture size alone, so equal arguments give equal pictures.
struct Colour {
  uint8_t y, cb, cr;
};

// 75 % bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr Colour kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                             {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
constexpr Colour kBlack = {16, 128, 128};
constexpr Colour kBox = {235, 128, 128};
constexpr Colour kText = {235, 128, 128};

// Two pixels share one pair of colour samples, so painting has to begin at an even x.
void paintPair(uint8_t* at, Colour colour) {
  at[0] = colour.y;
  at[1] = colour.cb;
  at[2] = colour.y;
  at[3] = colour.cr;
}

}  // namespace

TestPattern::TestPattern(int32_t width, int32_t height)
    : fieldWidth(width), fieldHeight(height), bars(static_cast<size_t>(width) * height * 2) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; x += 2)
      paintPair(&bars[(static_cast<size_t>(y) * width + x) * 2], y < height * 2 / 3 ? kBars[x * 8 / width] : kBlack);
}

// Width 720 gives (720 - 64) / 4 = 164 places: field 163 has the box at 652 and field 164 is back
// at 0. The required minimum width keeps the divisor above zero.
int32_t TestPattern::boxLeft(uint32_t number) const {
  return static_cast<int32_t>(number % static_cast<uint32_t>((fieldWidth - kBoxWidth) / kBoxStep)) * kBoxStep;
}

std::array<std::string, 2> TestPattern::lines(uint32_t number, const std::string& timeText) {
  return {"FIELD " + std::to_string(number), timeText};
}

void TestPattern::paintBox(int32_t left, std::vector<uint8_t>& field) const {
  for (int32_t y = boxTop(); y < boxTop() + boxHeight(); ++y)
    for (int32_t x = left; x < left + kBoxWidth; x += 2)
      paintPair(&field[(static_cast<size_t>(y) * fieldWidth + x) * 2], kBox);
}

void TestPattern::paintCharacter(int line, int cell, char character, std::vector<uint8_t>& field) const {
  if (character == ' ') return;
  drawGlyphYuy2(findGlyph(character), kTextX + cell * kCellWidth, textTop() + line * kLineSpacing, field.data(),
                fieldWidth, kText.y, kText.cb, kText.cr);
}

void TestPattern::render(uint32_t number, const std::string& timeText, std::vector<uint8_t>& out) const {
  out = bars;
  paintBox(boxLeft(number), out);
  const std::array<std::string, 2> text = lines(number, timeText);
  for (int line = 0; line < 2; ++line)
    for (size_t cell = 0; cell < text[line].size(); ++cell)
      paintCharacter(line, static_cast<int>(cell), text[line][cell], out);
}

}  // namespace kvvideoserver
