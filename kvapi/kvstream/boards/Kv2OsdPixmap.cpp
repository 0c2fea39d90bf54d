// Kv2OsdPixmap.cpp - 32-bit YCbCr pixels with a blend level.
#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"

#include <algorithm>

#include "kvapi/kvstream/boards/OsdPixmapBmp.h"
#include "kvapi/kvstream/boards/OsdPixmapRaster.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Stores overlay pixels as 32-bit words: Cb in the top byte, then luma, the blend level and Cr in
// the lowest. Glyph drawing hands its pixels to setPixel, which drops those outside the picture,
// while clear and fillRect work on the row memory. Blend levels are mixed as transparency
// percentages, and saveBmp converts the result to RGB.
constexpr uint32_t kColourTable[OsdPixmap::kColourCount] = {0x80466080, 0x807D6080, 0x80B46080, 0x80EB6080, 0x6D3060B8,
                                                            0x5A5160EF, 0xEF28606D, 0x80106080, 0x00008000};

// Coverage runs from 0 to 255 but is divided by 256, so full coverage stops just short of the
// target: 0 to 255 at 255 gives 254.
int32_t lerp(int32_t from, int32_t to, int32_t coverage) { return from + (to - from) * coverage / 256; }

uint8_t channel(uint32_t pixel, int shift) { return static_cast<uint8_t>(pixel >> shift); }

uint8_t clampToByte(double value) {
  const int truncated = static_cast<int>(value);
  return static_cast<uint8_t>(std::clamp(truncated, 0, 255));
}

}  // namespace

Kv2OsdPixmap::Kv2OsdPixmap(uint32_t width, uint32_t height) : OsdPixmap(width, height, 4, 4) {
  std::copy(std::begin(kColourTable), std::end(kColourTable), colours);
}

int Kv2OsdPixmap::setPixel(int32_t x, int32_t y, uint32_t value) {
  if (!contains(x, y)) return -1;
  row(static_cast<uint32_t>(y))[static_cast<uint32_t>(x)] = value;
  return 0;
}

// Fills the picture as one run from row 0, which relies on the rows lying next to each other
// without padding.
void Kv2OsdPixmap::clear() { std::fill_n(row(0), size_t{width} * height, colours[kClearIndex]); }

int Kv2OsdPixmap::fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value, bool filled) {
  // The start corner must lie inside; a rectangle starting at a negative position is refused, not
  // clipped.
  if (!contains(x, y)) return -1;
  const bool cut = osdraster::fillClippedRect(row(0), width, height, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                              w, h, value, filled);
  return cut ? -2 : 0;
}

int32_t Kv2OsdPixmap::transparencyOf(uint8_t blend) {
  switch (blend) {
    case 0x60: return 0;
    case 0x40: return 25;
    case 0x20: return 50;
    case 0x00: return 75;
    default: return 100;
  }
}

uint8_t Kv2OsdPixmap::blendOf(int32_t transparency) {
  // The limits lie midway between the levels 0, 25, 50, 75 and 100, so the nearest one wins: 40
  // gives 0x20, which transparencyOf reads back as 50.
  if (transparency <= 12) return 0x60;
  if (transparency <= 37) return 0x40;
  if (transparency <= 62) return 0x20;
  if (transparency <= 87) return 0x00;
  return 0x80;
}

int Kv2OsdPixmap::drawTextBoxBlend(const char* text, int32_t x, int32_t y, int32_t size, uint32_t foreground,
                                   uint32_t background, int32_t marginX, int32_t marginY, int32_t alignX,
                                   int32_t alignY, int32_t transparency) {
  // Replaces only the blend byte: background 0x80106080 at transparency 50 becomes 0x80102080.
  const uint32_t blended = (background & ~0xFF00u) | (uint32_t{blendOf(transparency)} << 8);
  return drawTextBox(text, x, y, size, foreground, blended, marginX, marginY, alignX, alignY);
}

void Kv2OsdPixmap::drawGlyph(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t rows,
                             uint32_t value) {
  const uint32_t luma = channel(value, 16);
  auto plot = [this](int32_t px, int32_t py, uint32_t v) { setPixel(px, py, v); };
  // Coverage scales the luma alone, leaving chroma and blend as given: luma 235 at coverage 128
  // becomes 117.
  osdraster::drawOutlinedGlyph(plot, coverage, pitch, x, y, w, rows, kBlack,
                               [&](uint8_t k) { return (value & ~0x00FF0000u) | ((k * luma / 256) << 16); });
}

void Kv2OsdPixmap::drawGlyphTwoColours(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w,
                                       int32_t rows, uint32_t foreground, uint32_t background) {
  // Blend bytes do not rise evenly with transparency, since 0x60 is opaque and 0x80 clear, so they
  // are mixed as percentages. Foreground 0x60 over background 0x80 at coverage 128 gives 50
  // percent, hence 0x20.
  const int32_t fgTransparency = transparencyOf(channel(foreground, 8));
  const int32_t bgTransparency = transparencyOf(channel(background, 8));
  auto plot = [this](int32_t px, int32_t py, uint32_t v) { setPixel(px, py, v); };
  osdraster::drawGlyphBox(plot, coverage, pitch, x, y, w, rows, [&](uint8_t k) {
    auto mix = [&](int shift) {
      return static_cast<uint32_t>(lerp(channel(background, shift), channel(foreground, shift), k) & 0xFF) << shift;
    };
    const uint32_t blend = blendOf(lerp(bgTransparency, fgTransparency, k));
    return mix(24) | mix(16) | (blend << 8) | mix(0);
  });
}

int Kv2OsdPixmap::saveBmp(const char* fileName, uint8_t red, uint8_t green, uint8_t blue) {
  return saveOsdPixmapBmp(fileName, width, height, [&](uint32_t x, uint32_t y) {
    const uint32_t pixel = row(y)[x];
    // A pixel with the top blend bit set is fully transparent, so the caller's backdrop colour
    // shows instead.
    if ((channel(pixel, 8) & 0x80) != 0) return OsdRgb{red, green, blue};
    // Video-range luma is stretched to full range: 16 becomes 0 and 235 becomes 254 after
    // truncation. Chroma is centred on 128, and the clamp catches sums outside a byte.
    const double luma = 1.164 * (channel(pixel, 16) - 16);
    const int cb = channel(pixel, 24) - 128, cr = channel(pixel, 0) - 128;
    return OsdRgb{clampToByte(luma + 1.596 * cr), clampToByte(luma - 0.813 * cr - 0.391 * cb),
                  clampToByte(luma + 2.018 * cb)};
  });
}
