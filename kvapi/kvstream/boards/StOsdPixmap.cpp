// StOsdPixmap.cpp - 8-bit colour-index pixels.
#include "kvapi/kvstream/boards/StOsdPixmap.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kvstream/boards/OsdPixmapBmp.h"
#include "kvapi/kvstream/boards/OsdPixmapRaster.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Draws an overlay of one-byte colour indices and exports it as a bitmap. Glyphs and the blended
// text background are plotted point by point through setPixel, which drops whatever falls outside
// the pixmap, so callers need no clipping of their own. Rectangles and clear write the pixel
// buffer in bulk instead. White and red glyphs take an outlined path with shades; other values are
// plotted by a plain coverage threshold. The RGB table below matters only to saveBmp, because the
// drawing code works purely with indices.
constexpr OsdRgb kPalette[OsdPixmap::kClearIndex] = {{62, 62, 62}, {126, 126, 126}, {190, 190, 190}, {254, 254, 254},
                                                     {126, 0, 0},  {252, 0, 0},     {0, 0, 251},     {0, 0, 0}};

// The plain glyph paths test with >= and the red path with >, so coverage of exactly 200 counts as
// solid in a plain glyph but takes the darker index 4 in a red one.
constexpr int kSolidCoverage = 200;

}  // namespace

StOsdPixmap::StOsdPixmap(uint32_t width, uint32_t height) : OsdPixmap(width, height, 1, 1) {
  // An identity table, because the stored byte is the index itself; clear takes its fill value
  // from here.
  for (uint32_t i = 0; i < kColourCount; ++i) colours[i] = i;
}

int StOsdPixmap::setPixel(int32_t x, int32_t y, uint32_t value) {
  if (!contains(x, y)) return -1;
  // The row is widened to size_t before the multiplication so that a large pixmap cannot wrap in
  // 32 bits. Only the low byte of value is kept: 259 is stored as 3.
  pixels[size_t{static_cast<uint32_t>(y)} * width + static_cast<uint32_t>(x)] = static_cast<uint8_t>(value);
  return 0;
}

// A plain memset is enough because one pixel is exactly one byte.
void StOsdPixmap::clear() { std::memset(pixels, static_cast<int>(colours[kClearIndex]), size_t{width} * height); }

int StOsdPixmap::fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value, bool filled) {
  if (!contains(x, y)) return -1;
  osdraster::fillClippedRect(pixels, width, height, static_cast<uint32_t>(x), static_cast<uint32_t>(y), w, h,
                             static_cast<uint8_t>(value), filled);
  return 0;
}

int StOsdPixmap::drawTextBoxBlend(const char* text, int32_t x, int32_t y, int32_t size, uint32_t foreground,
                                  uint32_t background, int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY,
                                  int32_t /*transparency*/) {
  if (text == nullptr || *text == '\0') return 0;
  TextBox box;
  // A layout error is returned before any pixel is touched, so the background is never drawn
  // without a valid box.
  const int error = layoutTextBox(text, x, y, size, marginX, marginY, alignX, alignY, &box);
  if (error != 0) return error;
  // Only the part of the box inside the pixmap is visited.
  const int64_t columns = std::min<int64_t>(box.width, int64_t{width} - box.left);
  // If the box starts beyond the edge the count is zero or negative and the loops do not run. A
  // negative start makes the count larger than needed, and setPixel discards the surplus.
  const int64_t rows = std::min<int64_t>(box.height, int64_t{height} - box.top);
  // Row 0 sets columns 0, 2, 4 and row 1 sets columns 1, 3, 5.
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = r % 2; c < columns; c += 2)
      setPixel(static_cast<int32_t>(box.left + c), static_cast<int32_t>(box.top + r), background);
  // The text comes after the checkerboard so that it lies on top.
  return renderText(text, box.penX, box.baseline, GlyphPaint::kTwoColours, foreground, background);
}

void StOsdPixmap::drawGlyph(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t rows,
                            uint32_t value) {
  auto plot = [this](int32_t px, int32_t py, uint32_t v) { setPixel(px, py, v); };
  if (value == kWhite) {
    // The shade runs from 0 to 3: coverage 130 gives 2, and 255 gives 3, which is kWhite itself.
    osdraster::drawOutlinedGlyph(plot, coverage, pitch, x, y, w, rows, kBlack,
                                 [](uint8_t k) { return uint32_t{k} / 64; });
  } else if (value == kRed) {
    osdraster::drawOutlinedGlyph(plot, coverage, pitch, x, y, w, rows, kBlack,
                                 [](uint8_t k) { return k > kSolidCoverage ? 5u : 4u; });
  } else {
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < w; ++c)
        if (coverage[static_cast<ptrdiff_t>(r) * pitch + c] >= kSolidCoverage)
          osdraster::plot64(plot, int64_t{x} + c, int64_t{y} + r, value);
  }
}

void StOsdPixmap::drawGlyphTwoColours(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w,
                                      int32_t rows, uint32_t foreground, uint32_t background) {
  // These two colours bring their own black outline, so the background argument is ignored for
  // them.
  if (foreground == kWhite || foreground == kRed) {
    drawGlyph(coverage, pitch, x, y, w, rows, foreground);
    return;
  }
  auto plot = [this](int32_t px, int32_t py, uint32_t v) { setPixel(px, py, v); };
  osdraster::drawGlyphBox(plot, coverage, pitch, x, y, w, rows,
                          [&](uint8_t k) { return k >= kSolidCoverage ? foreground : background; });
}

int StOsdPixmap::saveBmp(const char* fileName, uint8_t red, uint8_t green, uint8_t blue) {
  return saveOsdPixmapBmp(fileName, width, height, [&](uint32_t x, uint32_t y) {
    // Index 5 becomes {252, 0, 0}, while index 8 has no palette entry and takes the caller's
    // colour.
    const uint8_t index = pixels[size_t{y} * width + x];
    return index < kClearIndex ? kPalette[index] : OsdRgb{red, green, blue};
  });
}
