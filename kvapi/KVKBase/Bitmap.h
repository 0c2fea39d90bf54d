// Bitmap.h - a picture in one of the 25 bitmap formats, held as one to four planes.
//
// A packed format keeps its picture in one plane, a planar format in three or four, whose chroma
// planes may be halved (BitmapFormat.h lists them). The bitmap owns its planes; the planes own
// their pixels or borrow them, so a bitmap can wrap a caller's frame buffer, which must then
// outlive it. Width and height never change; the format changes only through setFormat.
//
// Failure: refused frame-buffer types and format changes write one Critical line "FATAL
// ASSERTION FAILED !! (0): <message>" and throw a JTextError* with the same text. Errors are
// thrown by pointer; the catcher deletes them.
//
// Thread safety: a bitmap is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/KVKBase/BitmapFormat.h"
#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/KVKBase/Plane.h"

class Bitmap {
 public:
  // The planes of the format table; with allocate owning zeroed planes, otherwise planes without
  // memory for Plane::setData. Pitch arguments of 0 select the default pitch.
  Bitmap(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch0, bool allocate, uint32_t pitch1 = 0,
         uint32_t pitch2 = 0);
  // One plane for a frame-buffer type; stride in pixels (0: default pitch). Refuses FRAMEBUF_565
  // and the types without a bitmap form.
  Bitmap(FrameBufferType type, uint32_t width, uint32_t height, uint32_t stride, bool allocate);
  // Wraps the caller's frame buffer in one borrowing plane; stride in pixels (0: default pitch).
  Bitmap(uint8_t* pixels, FrameBufferType type, uint32_t width, uint32_t height, uint32_t stride);
  // Adopts the first count planes, in order, unchecked against the format table.
  Bitmap(uint32_t format, uint32_t width, uint32_t height, Plane** planes, uint32_t count);
  // Copies format and size; each plane via Plane::copyConstruct(plane, copyData).
  Bitmap(const Bitmap& source, bool copyData);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;

  static void* operator new(size_t size);
  static void operator delete(void* block);

  // Same format: each plane's common area (Plane::copyFrom). Into format 11 or 15: the YCbCr
  // conversions. Any other pair logs a warning, prints it on standard output and changes nothing.
  void operator=(const Bitmap& source);
  // Makes *target a bitmap like source: assigns into a matching one (format, size, first pitch) and
  // returns false, otherwise replaces it by a new copy and returns true.
  static bool assignOrClone(Bitmap** target, const Bitmap& source);

  // FRAMEBUF_RGB, _BGR, _RGB24, _BGR24 or _YUY2 for formats 0, 1, 2, 3, 5; FRAMEBUF_NB8 for the rest.
  FrameBufferType frameBufferType() const;
  bool isFrameBufferType(FrameBufferType type) const { return frameBufferType() == type; }
  // Bytes per sample of the format's first plane. Throws JTextError* "Bitmap: Unknown format" for 7,
  // 21 and above 22.
  static uint32_t pixelSize(uint32_t format);
  // Switches between 13 and 15 in place by doubling or halving the chroma pitches; returns the
  // previous format. Equal formats change nothing; other pairs are refused.
  uint32_t setFormat(uint32_t format);

  // Copies [x0, x1) x [y0, y1) of source onto (dx, dy), plane by plane, the coordinates divided by
  // each plane's subsampling. REQUIRES: source has at least this bitmap's planes, same layout.
  void copyRect(const Bitmap& source, int x0, int y0, int x1, int y1, int dx, int dy);
  void copyRect(const Bitmap& source, double x0, double y0, double x1, double y1, int dx, int dy);
  // Plane::extendBorders on planes 0 to n - 1 (n = 0: every plane).
  void extendBorders(uint32_t n);
  // Plane::extendBordersSmooth on the one-byte planes among 0 to n - 1 (n = 0: every plane).
  void extendBordersSmooth(uint32_t n);

  // YCbCr conversions of the assignment; each refuses a source format it does not handle with a
  // JTextError* "Bitmap: Unsupported color format".
  static void ToCompYCbCr(const Bitmap& source, Bitmap& destination);
  static void ToCompYCbCr16_420(const Bitmap& source, Bitmap& destination, bool unsignedChroma);

  // Conversions by source format into a destination the caller created with the target format
  // and the source's size (BitmapTo*.cpp list the sources). An unsupported source logs one
  // line, leaves out untouched and throws JTextError* "Bitmap: Unsupported color format".
  static void ToRGB(const Bitmap& in, Bitmap& out);           // into BITMAP_RGB24
  static void ToBGR(const Bitmap& in, Bitmap& out);           // into BITMAP_BGR24
  static void ToBGR32(const Bitmap& in, Bitmap& out);         // into BITMAP_BGR32
  static void ToYCbCr(const Bitmap& in, Bitmap& out);         // into BITMAP_YUY2
  static void ToCompYCbCr420(const Bitmap& in, Bitmap& out);  // into BITMAP_YCBCR420
  // Into BITMAP_YCBCR422_16: luma 0..255; chroma 0..255 with unsignedChroma, else centred on 0.
  static void ToCompYCbCr16(const Bitmap& in, Bitmap& out, bool unsignedChroma);
  // A binary PPM of the bitmap (formats 2, 3, 5 and 11); false when the file cannot be written.
  static bool writePPM(const Bitmap& bitmap, const char* fileName);

  // Colour-space analysis into three byte planes (BitmapColourSpaces.cpp gives the encodings).
  // Tables are 256 entries, filled once by MakeLabTables / MakeLuvTable.
  static void MakeLabTables(int32_t* labLightnessTable, int32_t* labAFromXTable, int32_t* labAFromYTable,
                            int32_t* labBFromYTable, int32_t* labBFromZTable);
  static void MakeLuvTable(int32_t* labLightnessTable);
  static void RGBToLab(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable, const int32_t* labAFromXTable,
                       const int32_t* labAFromYTable, const int32_t* labBFromYTable, const int32_t* labBFromZTable);
  static void BGRToLab(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable, const int32_t* labAFromXTable,
                       const int32_t* labAFromYTable, const int32_t* labBFromYTable, const int32_t* labBFromZTable);
  static void XYZToLab(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable, const int32_t* labAFromXTable,
                       const int32_t* labAFromYTable, const int32_t* labBFromYTable, const int32_t* labBFromZTable);
  static void RGBToLabExact(const Bitmap& in, Bitmap& out);
  static void YCbCrToLab(const Bitmap& in, Bitmap& out);
  static void RGBToLuv(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable);
  static void RGBToLuvExact(const Bitmap& in, Bitmap& out);
  static void RGBToHSVExact(const Bitmap& in, Bitmap& out);
  static void RGBToHSV(const Bitmap& in, Bitmap& out);
  static void RGBToXYZ(const Bitmap& in, Bitmap& out);
  static void SplitChannels(const Bitmap& in, Bitmap& out);

  // Every plane of out resampled bilinearly from the same plane of in; for other formats or a
  // plane 0 of out without 1-byte samples, a level-1 log line and nothing else.
  static void Zoom(const Bitmap& in, Bitmap& out);
  // Every plane of in reduced by an integer factor into [x0, x1) x [y0, y1) of out (x1, y1 = 0:
  // the plane's size; chroma coordinates halved for formats 11 and 12, the whole plane for other
  // formats); nothing for mismatched formats or a plane 0 of out without 1-byte samples.
  static void ZoomInto(const Bitmap& in, Bitmap& out, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
  // 2:1 and 1:2 of BITMAP_YCBCR422 pictures. Throw JTextError* "Format not supported", for halving
  // "Invalid input width" unless the width is a multiple of 4, and the planes' own size errors.
  static void HalveSize(const Bitmap& in, Bitmap& out, bool interlaced);
  static void DoubleSize(const Bitmap& in, Bitmap& out);
  // Removes interlace combing in place (thresholds 27 and 25) from a BITMAP_YCBCR422 picture.
  // Throws "Format not supported", or "Invalid pitch" when the chroma pitches differ.
  void PostFilter();
  // Per plane of the first argument into this bitmap's plane of the same index: (v - 128) x 16,
  // (a - b) x 16, clamp((16 a + d + 8) >> 4), clamp((d + 2056) >> 4). REQUIRES: matching planes.
  void SetFixed16(const Bitmap& source);
  void SetDifference16(const Bitmap& a, const Bitmap& b);
  void SetSumFixed16(const Bitmap& a, const Bitmap& d);
  void SetFromFixed16(const Bitmap& source);

  // Formatted text (at most 2047 characters) in the built-in font with its top-left corner at
  // (x, y), in m_drawColour or in (c0, c1, c2) = (Y, Cb, Cr), into a BITMAP_YUY2 or
  // BITMAP_YCBCR422 bitmap. Returns the drawn advance, or 0 when the format is another or the
  // text's measured width or its 16 rows do not fit.
  static int printText(Bitmap& bitmap, int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  static int printTextWithColour(Bitmap& bitmap, int x, int y, uint8_t c0, uint8_t c1, uint8_t c2, const char* format,
                                 ...) __attribute__((format(printf, 7, 8)));
  // Y, Cb and Cr become 0 wherever key's plane-0 byte equals value; both bitmaps BITMAP_YCBCR422.
  void clearWhereKey(const Bitmap& key, uint32_t value);
  // A fixed mark in a 60 x 43 box at (x, y), moved left or up to fit plane 0 (and to an even column
  // in the YCbCr formats), for formats 11, 5, 3 and 1; nothing for others or a smaller picture.
  void stampPicture(uint32_t x, uint32_t y);

  // Stores the draw colour (Y, Cb, Cr); a BITMAP_YCBCR422 bitmap also builds its row cache.
  void setDrawColour(uint8_t y, uint8_t cb, uint8_t cr);
  // The same from blue, green, red, converted in integer studio range without clamping.
  void setDrawColourRgb(uint8_t blue, uint8_t green, uint8_t red);
  // Shapes in the draw colour on BITMAP_YCBCR422 only (mid grey until a colour is set).
  // Coordinates outside the picture are moved to its nearest edge; rectangles are inclusive and
  // one lying wholly left of or above the picture draws nothing. chromaOnly keeps the luma.
  void drawPixel(int32_t x, int32_t y);
  void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool chromaOnly);
  void drawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool chromaOnly);
  // On BITMAP_YUY2 and BITMAP_YCBCR422: a pair's Cb (Cr) takes the draw colour's where the mask
  // sample of its even (odd) pixel equals value, or differs from it under invert.
  void DrawMask(const Plane& mask, uint8_t invert, uint32_t value);
  // A pair's Cr = low byte of (255 / (high - low)) x its even mask sample and its Cb 128; low ==
  // high measures the range from the even mask samples (a flat mask changes nothing). Both
  // forms throw JTextError* "[Bitmap::DrawMask] Input format not supported" for other formats.
  void DrawMask(const Plane& mask, int32_t low, int32_t high);

  // PPM ("P6") into a new BITMAP_RGB24 bitmap, PGM ("P5", or "P2" with text samples) into a new
  // BITMAP_NB8 bitmap; null on failure (BitmapPnmReader.cpp lists what is rejected).
  static Bitmap* readPPM(const char* filename);
  static Bitmap* readPGM(const char* filename);
  // Plane index of bitmap (for BITMAP_YUY2: channel 0 luma, 1 Cb, 2 Cr) as a binary PGM; 1 when the
  // file was opened, else 0. Samples by pixel format: bytes as they are, 19 clamped, 22 and 37 as
  // (s >> 4) + 128, other 16-bit as s + 128, clamped; other pixel sizes give the header only.
  static int writePGM(const Bitmap& bitmap, const char* filename, uint32_t index);
  // The same with the plane's 16-pixel side and 8-row borders, 16-bit samples as their low byte;
  // 0 also for a plane without margins of its own.
  int writePGMWithBorders(const char* filename, uint32_t index) const;

  uint32_t getFormat() const { return m_format; }
  uint32_t getWidth() const { return m_width; }
  uint32_t getHeight() const { return m_height; }
  uint32_t getPlaneCount() const { return m_planeCount; }
  Plane* getPlane(uint32_t i) const { return m_planes[i]; }

  Plane** m_planes;
  uint32_t m_planeCount;
  uint32_t m_format;
  uint32_t m_width;
  uint32_t m_height;
  uint8_t m_drawColour[3];
  uint8_t** m_rowCache;

 private:
  Bitmap(uint32_t format, uint32_t width, uint32_t height, uint32_t planeCapacity);
  void appendPlane(Plane* plane);
  bool readyToDraw();
  void plot(int x, int y, bool chromaOnly);
  bool clampRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;
};
