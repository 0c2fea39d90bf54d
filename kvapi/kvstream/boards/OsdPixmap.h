// OsdPixmap.h - the drawing surface of a board channel's on-screen display.
//
// A pixmap is a rectangle of pixels that a board overlays on its video output; its transparent
// pixels (the clear value) let the video through. The base class draws lines, polylines and text
// (rasterised with FreeType from a TrueType file of the Windows fonts folder) and owns the board
// buffer; its kinds fix the pixel format: Kv2OsdPixmap (32-bit YCbCr pixels with a blend level)
// and StOsdPixmap (8-bit colour indices).
//
// Colours are pixel values, except in the operations whose names end in Indexed (and
// drawTextBoxTwoColours), which take a colour index: 0 dark grey, 1 grey, 2 light grey, 3 white,
// 4 dark red, 5 red, 6 blue, 7 black, 8 transparent (the clear value). An index above 8 is
// treated as 8.
//
// Texts are UTF-8; each UTF-16 unit of the decoded text is one glyph. A text size is the
// character height in pixels. Alignment codes: 0 the anchor is the left (top) edge, 1 the centre,
// 2 the right (bottom) edge; other codes place the text as with no offset.
//
// Drawing outside the pixmap is cut by setPixel's bounds test; nothing is ever written outside
// the pixel rows.
//
// Thread safety: none; one thread draws on a pixmap at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

class OsdPixmap {
 public:
  struct Point {
    int32_t x;
    int32_t y;
  };
  using PointList = std::vector<Point>;

  static constexpr int kColourCount = 9;
  static constexpr int kClearIndex = 8;

  // Allocates the board buffer, zeroed, with `trailingBytes` unused bytes after the pixel rows,
  // and writes the width and height into it. Throws std::bad_alloc when it cannot be had.
  OsdPixmap(uint32_t width, uint32_t height, int32_t bytesPerPixel, uint32_t trailingBytes);
  // Releases the board buffer, the FreeType face and library.
  virtual ~OsdPixmap();
  OsdPixmap(const OsdPixmap&) = delete;
  OsdPixmap& operator=(const OsdPixmap&) = delete;

  // Writes one pixel. Returns 0, or -1 (nothing written) when x or y, compared as unsigned, is
  // not inside the pixmap.
  virtual int setPixel(int32_t x, int32_t y, uint32_t value) = 0;
  // Sets every pixel to the clear value.
  virtual void clear() = 0;
  // Bresenham line from (x0, y0) to (x1, y1), both ends included. Returns 0, or -1 at the first
  // point outside the pixmap, which ends the line.
  virtual int drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value);
  // A rectangle whose top-left corner is (x, y): every pixel when `filled`, else its border.
  // Returns -1 (nothing drawn) when the corner lies outside the pixmap; a rectangle reaching past
  // the right or bottom edge is cut there (the kinds say what that returns).
  virtual int fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value, bool filled) = 0;
  // drawTextBox with a background of the given transparency percentage (the kinds say how).
  virtual int drawTextBoxBlend(const char* text, int32_t x, int32_t y, int32_t size, uint32_t foreground,
                               uint32_t background, int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY,
                               int32_t transparency) = 0;
  // The buffer sent to the board: x, y, width, height (u32 each), then the pixel rows and the
  // trailing bytes.
  uint8_t* getBoardBuffer() { return boardBuffer; }
  size_t getBoardBufferSize() const { return boardBufferSize; }
  // Writes the place of the pixmap's corner on the board's picture into the board buffer.
  void setBoardPosition(uint32_t x, uint32_t y);
  // Writes the pixmap as a 24-bit BMP; transparent pixels take the colour (red, green, blue).
  // Returns -1 when the file cannot be created or written, else 0.
  virtual int saveBmp(const char* fileName, uint8_t red, uint8_t green, uint8_t blue) = 0;
  // Blits an 8-bit coverage bitmap (`rows` rows of `w` bytes, `pitch` bytes apart) at (x, y),
  // blending between two colours.
  virtual void drawGlyphTwoColours(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w,
                                   int32_t rows, uint32_t foreground, uint32_t background) = 0;
  // Blits a coverage bitmap in one colour.
  virtual void drawGlyph(const uint8_t* coverage, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t rows,
                         uint32_t value) = 0;

  uint32_t getWidth() const { return width; }
  uint32_t getHeight() const { return height; }
  // Copies the pixel's bytes (bytesPerPixel of them) to `out`. Returns -1 outside, else 0.
  int getPixel(int32_t x, int32_t y, void* out) const;
  int setPixelIndexed(int32_t x, int32_t y, int32_t index);
  int drawLineIndexed(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t index);
  int fillRectIndexed(int32_t x, int32_t y, int32_t w, int32_t h, int32_t index, bool filled);
  // fillRect, filled, with the clear value.
  int clearRect(int32_t x, int32_t y, int32_t w, int32_t h);
  // A line from each point to the next and, when `closed` and there are at least 3 points, back
  // to the first. Returns -1 for fewer than 2 points, else 0 (segment results are not kept).
  int drawPolyline(const PointList& points, uint32_t value, bool closed);
  int drawPolylineIndexed(const PointList& points, int32_t index, bool closed);

  // Opens the face of the TrueType file `path` (a Linux path), unless it is already the current
  // one. Returns the FreeType error, 0 on success; a failed open is logged and leaves no font.
  int loadFont(const char* path);
  // loadFont of `name` in the fonts folder of the Windows directory, or of `name` as given when
  // the Windows directory cannot be had.
  int setFont(const char* name);
  // The extent of `text` drawn with its pen starting at (x, y) on the baseline: the leftmost and
  // rightmost columns, and the ascender and descender rows. Returns -1 without a font or for
  // text that cannot be decoded, a FreeType error, or 0.
  int measureText(const char* text, int32_t x, int32_t y, int32_t size, int32_t* minX, int32_t* maxX, int32_t* top,
                  int32_t* bottom);

  // Draws `text` aligned on (x, y) with drawGlyph. An empty text draws nothing and returns 0.
  int drawText(const char* text, int32_t x, int32_t y, int32_t size, uint32_t value, int32_t alignX, int32_t alignY);
  int drawTextIndexed(const char* text, int32_t x, int32_t y, int32_t size, int32_t index, int32_t alignX,
                      int32_t alignY);
  // Fills the text's box, widened by the margins and aligned on (x, y), with `background`, then
  // draws the text in it with drawGlyphTwoColours.
  int drawTextBox(const char* text, int32_t x, int32_t y, int32_t size, uint32_t foreground, uint32_t background,
                  int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY);
  int drawTextBoxIndexed(const char* text, int32_t x, int32_t y, int32_t size, int32_t foreground, int32_t background,
                         int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY);
  // drawTextBoxBlend with the colours looked up by index.
  int drawTextBoxTwoColours(const char* text, int32_t x, int32_t y, int32_t size, int32_t foreground,
                            int32_t background, int32_t marginX, int32_t marginY, int32_t alignX, int32_t alignY,
                            int32_t transparency);
  // Fills with the clear value the box that drawTextBox with the same arguments would fill.
  int clearTextBox(const char* text, int32_t x, int32_t y, int32_t size, int32_t marginX, int32_t marginY,
                   int32_t alignX, int32_t alignY);

 protected:
  // The background box of a text box and where its text starts.
  struct TextBox {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t penX;
    int32_t baseline;
  };
  enum class GlyphPaint { kOneColour, kTwoColours };

  // Measures `text` and lays out its box as drawTextBox does; the box's left and top are cut to
  // 0. Returns measureText's result. REQUIRES: `text` is not empty.
  int layoutTextBox(const char* text, int32_t x, int32_t y, int32_t size, int32_t marginX, int32_t marginY,
                    int32_t alignX, int32_t alignY, TextBox* box);
  // Renders each glyph of `text` (sized by the last measureText) from the pen position, through
  // drawGlyph (value `foreground`) or drawGlyphTwoColours. Returns 0 or a FreeType error.
  int renderText(const char* text, int32_t penX, int32_t baseline, GlyphPaint paint, uint32_t foreground,
                 uint32_t background);
  uint32_t colourAt(int32_t index) const;
  // Whether (x, y), compared as unsigned, lies inside the pixmap.
  bool contains(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(x) < width && static_cast<uint32_t>(y) < height;
  }

  uint32_t width;
  uint32_t height;
  int32_t bytesPerPixel;
  uint32_t linePitch;
  size_t boardBufferSize;
  uint8_t* boardBuffer;  // owned
  uint8_t* pixels;       // the first pixel, in the board buffer
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string fontFileName;
  uint32_t colours[kColourCount] = {};  // 0 to 7 the palette, 8 the clear value
};
