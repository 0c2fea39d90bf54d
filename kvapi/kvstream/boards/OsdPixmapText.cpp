// OsdPixmapText.cpp - the pixmap's fonts and text: loading faces, measuring, laying out boxes and
// rasterising glyphs with FreeType.
#include "kvapi/kvstream/boards/OsdPixmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SIZES_H

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "platform/win32.h"

namespace {

// The decoded UTF-16 units of a text; null when the text cannot be decoded.
struct DecodedText {
  // The default member values are set before this body runs, so units is null unless the decoder
  // stores a buffer.
  explicit DecodedText(const char* text) { length = JUTF8Codec::decodeAlloc(text, &units); }
  ~DecodedText() { std::free(units); }
  // A copy would free the same buffer a second time.
  DecodedText(const DecodedText&) = delete;
  DecodedText& operator=(const DecodedText&) = delete;
  WCHAR* units = nullptr;
  int length = 0;
};

// The shift that brings the extent low to high, measured with the pen at the anchor, into its
// aligned place. With anchor 100 and extent 102 to 180, code 0 gives -2, code 1 gives 100 - 141 =
// -41 and code 2 gives -80.
int64_t alignmentOffset(int64_t anchor, int64_t low, int64_t high, int32_t code) {
  switch (code) {
    case 0: return anchor - low;
    case 1: return anchor - (low + high) / 2;
    case 2: return anchor - high;
    default: return 0;
  }
}

// Positions are summed in 64 bits and clamped here, so an extreme one stays far away instead of
// wrapping round onto the pixmap.
int32_t saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The rendered glyph of `slot` as 8-bit coverage (0 to 255). A glyph that the font gives as a
// bitmap of another depth is converted into `converted`, so that a blit never reads past the rows.
const FT_Bitmap* coverageOf(FT_Library library, FT_GlyphSlot slot, FT_Bitmap* converted) {
  // This result points into the glyph slot, so it must be used before the next glyph is loaded.
  if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && slot->bitmap.num_grays == 256) return &slot->bitmap;
  if (FT_Bitmap_Convert(library, &slot->bitmap, converted, 1) != 0) return nullptr;
  // Stretches the levels to 0 to 255: with 4 grays, level 2 becomes 2 x 255 / 3 = 170.
  const unsigned grays = converted->num_grays > 1 ? converted->num_grays - 1 : 1;
  for (unsigned r = 0; r < converted->rows; ++r) {
    unsigned char* row = converted->buffer + static_cast<ptrdiff_t>(r) * converted->pitch;
    for (unsigned c = 0; c < converted->width; ++c) row[c] = static_cast<unsigned char>(row[c] * 255u / grays);
  }
  return converted;
}

}  // namespace

int OsdPixmap::loadFont(const char* path) {
  // The library is started on first use and kept until the destructor.
  if (library == nullptr) {
    const FT_Error error = FT_Init_FreeType(&library);
    if (error != 0) {
      library = nullptr;
      return error;
    }
  }
  if (path == nullptr) return FT_Err_Invalid_Argument;
  if (fontFileName == path) return 0;
  if (face != nullptr) FT_Done_Face(face);
  face = nullptr;
  // Forgotten before the open, so that after a failure the old path does not match and report
  // success without a face.
  fontFileName.clear();
  const FT_Error error = FT_New_Face(library, path, 0, &face);
  if (error != 0) {
    face = nullptr;
    logf(11, "OsdPixmap::loadFont: FT_New_Face failed with iError: %d \n", error);
    return error;
  }
  fontFileName = path;
  return 0;
}

int OsdPixmap::setFont(const char* name) {
  char directory[1024];
  const UINT length = GetWindowsDirectoryA(directory, sizeof directory);
  // The call returns 0 on failure and the needed size when the buffer is too small, so a length
  // that fills the buffer means no usable path.
  if (length == 0 || length >= sizeof directory) return loadFont(name);
  std::string path(directory, length);
  const bool endsInSeparator = path.back() == '/' || path.back() == '\\';
  path += endsInSeparator ? "fonts/" : "/fonts/";
  path += name != nullptr ? name : "";
  return loadFont(path.c_str());
}

int OsdPixmap::measureText(const char* text, int32_t x, int32_t y, int32_t size, int32_t* minX, int32_t* maxX,
                           int32_t* top, int32_t* bottom) {
  if (face == nullptr) return -1;
  // FreeType takes the size in 1/64 point, and at 72 dpi a point is a pixel: 24 becomes 1536.
  FT_Error error = FT_Set_Char_Size(face, 0, FT_F26Dot6{size} * 64, 72, 72);
  if (error != 0) return error;
  error = FT_Activate_Size(face->size);
  if (error != 0) return error;
  // Guards the divisions below for a face that gives no em size. With 2048 units, ascender 1900,
  // descender -434, size 24 and y = 100, top is 100 - 22 = 78 and bottom 100 + 5 = 105.
  const int64_t unitsPerEm = face->units_per_EM != 0 ? face->units_per_EM : 1;
  *top = saturate(int64_t{y} - int64_t{face->ascender} * size / unitsPerEm);
  *bottom = saturate(int64_t{y} - int64_t{face->descender} * size / unitsPerEm);
  const DecodedText decoded(text);
  // By now top and bottom have been written, while minX and maxX are still untouched.
  if (decoded.units == nullptr) return -1;
  // The box starts empty wherever the text lies, so that texts right of any column measure alike.
  int64_t low = std::numeric_limits<int64_t>::max();
  int64_t high = std::numeric_limits<int64_t>::min();
  int64_t pen = x;
  for (int i = 0; i < decoded.length; ++i) {
    error = FT_Load_Char(face, decoded.units[i], FT_LOAD_DEFAULT);
    if (error != 0) return error;
    const int64_t left = pen + face->glyph->bitmap_left;
    low = std::min(low, left);
    high = std::max(high, left + int64_t{face->glyph->bitmap.width});
    // The advance is in 1/64 pixel and its fraction is dropped: 650 moves the pen by 10.
    // renderText must step the same way, or the text would not match its measured extent.
    pen += face->glyph->advance.x >> 6;
  }
  // Counts the pen's final place too, so that trailing spaces, which have no ink, still widen the
  // extent.
  high = std::max(high, pen);
  // Without glyphs low still holds its huge start value; both ends become x.
  if (decoded.length == 0) low = high;
  *minX = saturate(low);
  *maxX = saturate(high);
  return 0;
}

// Needs an open face with the size already set, which drawText and drawTextBox ensure by measuring
// first. An error part way leaves the earlier glyphs drawn.
int OsdPixmap::renderText(const char* text, int32_t penX, int32_t baseline, GlyphPaint paint, uint32_t foreground,
                          uint32_t background) {
  const DecodedText decoded(text);
  if (decoded.units == nullptr) return -1;
  int64_t pen = penX;
  for (int i = 0; i < decoded.length; ++i) {
    const FT_Error error = FT_Load_Char(face, decoded.units[i], FT_LOAD_RENDER);
    if (error != 0) return error;
    const FT_GlyphSlot slot = face->glyph;
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    // A glyph that cannot be converted is skipped, but the pen still advances, so the rest keeps
    // its place.
    if (const FT_Bitmap* bitmap = coverageOf(library, slot, &converted)) {
      const int32_t gx = saturate(pen + slot->bitmap_left);
      // bitmap_top counts upwards from the baseline while rows grow downwards: baseline 100 and
      // bitmap_top 17 put the first row at 83.
      const int32_t gy = saturate(int64_t{baseline} - slot->bitmap_top);
      const auto w = static_cast<int32_t>(bitmap->width);
      const auto rows = static_cast<int32_t>(bitmap->rows);
      if (paint == GlyphPaint::kOneColour)
        drawGlyph(bitmap->buffer, bitmap->pitch, gx, gy, w, rows, foreground);
      else
        drawGlyphTwoColours(bitmap->buffer, bitmap->pitch, gx, gy, w, rows, foreground, background);
    }
    // Released on each pass; when no conversion took place the bitmap is still empty and this
    // frees nothing.
    FT_Bitmap_Done(library, &converted);
    pen += slot->advance.x >> 6;
  }
  return 0;
}

int OsdPixmap::drawText(const char* text, int32_t x, int32_t y, int32_t size, uint32_t value, int32_t alignX,
                        int32_t alignY) {
  if (text == nullptr || *text == '\0') return 0;
  int32_t minX = 0, maxX = 0, top = 0, bottom = 0;
  // Measured with the pen on the anchor itself; the offsets below then move the pen and the
  // baseline. With y = 100, top = 78 and code 0, the baseline becomes 122 and the ascender row
  // lands on 100.
  const int error = measureText(text, x, y, size, &minX, &maxX, &top, &bottom);
  if (error != 0) return error;
  const int32_t penX = saturate(x + alignmentOffset(x, minX, maxX, alignX));
  const int32_t baseline = saturate(y + alignmentOffset(y, top, bottom, alignY));
  return renderText(text, penX, baseline, GlyphPaint::kOneColour, value, 0);
}

int OsdPixmap::drawTextIndexed(const char* text, int32_t x, int32_t y, int32_t size, int32_t index, int32_t alignX,
                               int32_t alignY) {
  return drawText(text, x, y, size, colourAt(index), alignX, alignY);
}

int OsdPixmap::layoutTextBox(const char* text, int32_t x, int32_t y, int32_t size, int32_t marginX, int32_t marginY,
                             int32_t alignX, int32_t alignY, TextBox* box) {
  int32_t minX = 0, maxX = 0, top = 0, bottom = 0;
  const int error = measureText(text, x, y, size, &minX, &maxX, &top, &bottom);
  if (error != 0) return error;
  // The margins are added before aligning, so the edge of the box, not that of the text, lands on
  // the anchor.
  const int64_t low = int64_t{minX} - marginX, high = int64_t{maxX} + marginX;
  const int64_t upper = int64_t{top} - marginY, lower = int64_t{bottom} + marginY;
  const int64_t dx = alignmentOffset(x, low, high, alignX);
  const int64_t dy = alignmentOffset(y, upper, lower, alignY);
  int64_t left = dx + low, topEdge = dy + upper;
  // Both ends belong to the box, hence the + 1.
  int64_t w = high - low + 1, h = lower - upper + 1;
  // fillRect refuses a corner outside the pixmap, so the part beyond the left edge is cut off
  // here. With x = 10, text from 10 to 50, margin 4 and code 2, low is 6, high 54 and dx -44; left
  // is -38 and the width 49, cut to 0 and 11. The pen stays at -34, so the text is not moved by
  // the cut.
  if (left < 0) {
    w += left;
    left = 0;
  }
  // The same cut at the top; a box wholly above ends with a height of zero or less.
  if (topEdge < 0) {
    h += topEdge;
    topEdge = 0;
  }
  *box = {saturate(left), saturate(topEdge), saturate(w), saturate(h), saturate(x + dx), saturate(y + dy)};
  return 0;
}

int OsdPixmap::drawTextBox(const char* text, int32_t x, int32_t y, int32_t size, uint32_t foreground,
                           uint32_t background, int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY) {
  if (text == nullptr || *text == '\0') return 0;
  TextBox box;
  const int error = layoutTextBox(text, x, y, size, marginX, marginY, alignX, alignY, &box);
  if (error != 0) return error;
  // The background goes first, as it would cover the glyphs. Its result is not used: a box cut at
  // the right or bottom still gets its text.
  fillRect(box.left, box.top, box.width, box.height, background, true);
  return renderText(text, box.penX, box.baseline, GlyphPaint::kTwoColours, foreground, background);
}

int OsdPixmap::drawTextBoxIndexed(const char* text, int32_t x, int32_t y, int32_t size, int32_t foreground,
                                  int32_t background, int32_t marginX, int32_t marginY, int32_t alignX,
                                  int32_t alignY) {
  return drawTextBox(text, x, y, size, colourAt(foreground), colourAt(background), marginX, marginY, alignX, alignY);
}

int OsdPixmap::drawTextBoxTwoColours(const char* text, int32_t x, int32_t y, int32_t size, int32_t foreground,
                                     int32_t background, int32_t marginX, int32_t marginY, int32_t alignX,
                                     int32_t alignY, int32_t transparency) {
  // Goes through the virtual drawTextBoxBlend, so the pixmap's kind decides what the transparency
  // does.
  return drawTextBoxBlend(text, x, y, size, colourAt(foreground), colourAt(background), marginX, marginY, alignX,
                          alignY, transparency);
}

int OsdPixmap::clearTextBox(const char* text, int32_t x, int32_t y, int32_t size, int32_t marginX, int32_t marginY,
                            int32_t alignX, int32_t alignY) {
  if (text == nullptr || *text == '\0') return 0;
  TextBox box;
  // The box matches the drawn one only while the same font is loaded, since the layout is measured
  // afresh.
  const int error = layoutTextBox(text, x, y, size, marginX, marginY, alignX, alignY, &box);
  if (error != 0) return error;
  fillRect(box.left, box.top, box.width, box.height, colours[kClearIndex], true);
  return 0;
}
