// OsdPixmap.cpp - the pixmap's geometry: pixels, lines, polylines and the indexed forms.
#include "kvapi/kvstream/boards/OsdPixmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Keeps the board's 16-byte header and the pixel rows in one zeroed block, and draws lines and
// polylines into it. Drawing goes through the derived kind's virtual setPixel and fillRect, so
// this code needs no knowledge of the pixel format. The indexed forms turn an index into a pixel
// value with colourAt and then take the same path as the direct ones. The colour table starts as
// zeros here and has to be filled before indexed drawing or clearRect gives useful values.
constexpr size_t kBoardHeaderBytes = 16;  // x, y, width, height

void putU32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

// The initialisers read the linePitch and boardBufferSize members, so the header must keep
// declaring them in this order, ahead of boardBuffer. For 720 x 576 pixels of 4 bytes and 4
// trailing bytes, the pitch is 2880 and the buffer 16 + 1658880 + 4 = 1658900 bytes.
OsdPixmap::OsdPixmap(uint32_t width, uint32_t height, int32_t bytesPerPixel, uint32_t trailingBytes)
    : width(width),
      height(height),
      bytesPerPixel(bytesPerPixel),
      linePitch(static_cast<uint32_t>(bytesPerPixel) * width),
      boardBufferSize(kBoardHeaderBytes + size_t{linePitch} * height + trailingBytes),
      boardBuffer(static_cast<uint8_t*>(leakCalloc(boardBufferSize, 1))) {
  if (boardBuffer == nullptr) throw std::bad_alloc();
  putU32(boardBuffer + 8, width);
  putU32(boardBuffer + 12, height);
  pixels = boardBuffer + kBoardHeaderBytes;
}

OsdPixmap::~OsdPixmap() {
  leakFree(boardBuffer);
  // The face goes before its library, because FT_Done_FreeType also destroys the faces still open
  // in it.
  if (face != nullptr) FT_Done_Face(face);
  if (library != nullptr) FT_Done_FreeType(library);
}

void OsdPixmap::setBoardPosition(uint32_t x, uint32_t y) {
  putU32(boardBuffer, x);
  putU32(boardBuffer + 4, y);
}

int OsdPixmap::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value) {
  // 64-bit differences: the ends may lie anywhere in the 32-bit range.
  const int64_t dx = int64_t{x1} - x0;
  const int64_t dy = int64_t{y1} - y0;
  const bool alongX = std::llabs(dx) > std::llabs(dy);
  const int64_t major = alongX ? std::llabs(dx) : std::llabs(dy);
  const int64_t minor = alongX ? std::llabs(dy) : std::llabs(dx);
  const int64_t stepX = dx < 0 ? -1 : 1;
  const int64_t stepY = dy < 0 ? -1 : 1;
  int64_t x = x0;
  int64_t y = y0;
  // From (0,0) to (5,2), major is 5, minor 2 and error starts at -1; the points are (0,0), (1,0),
  // (2,1), (3,1), (4,2), (5,2).
  int64_t error = 2 * minor - major;
  if (setPixel(x0, y0, value) != 0) return -1;
  for (int64_t i = 0; i < major; ++i) {
    if (error < 0) {
      error += 2 * minor;
    } else {
      if (alongX)
        y += stepY;
      else
        x += stepX;
      error += 2 * (minor - major);
    }
    if (alongX)
      x += stepX;
    else
      y += stepY;
    // The casts lose nothing, since x and y stay between the two ends.
    if (setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), value) != 0) return -1;
  }
  return 0;
}

int OsdPixmap::getPixel(int32_t x, int32_t y, void* out) const {
  if (!contains(x, y)) return -1;
  const size_t offset = size_t{static_cast<uint32_t>(y)} * linePitch + size_t{static_cast<uint32_t>(x)} * bytesPerPixel;
  std::memcpy(out, pixels + offset, static_cast<size_t>(bytesPerPixel));
  return 0;
}

uint32_t OsdPixmap::colourAt(int32_t index) const {
  // A negative index becomes a huge unsigned number and so also selects the clear value.
  return colours[static_cast<uint32_t>(index) < kColourCount ? index : kClearIndex];
}

int OsdPixmap::setPixelIndexed(int32_t x, int32_t y, int32_t index) { return setPixel(x, y, colourAt(index)); }

int OsdPixmap::drawLineIndexed(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t index) {
  return drawLine(x0, y0, x1, y1, colourAt(index));
}

int OsdPixmap::fillRectIndexed(int32_t x, int32_t y, int32_t w, int32_t h, int32_t index, bool filled) {
  return fillRect(x, y, w, h, colourAt(index), filled);
}

int OsdPixmap::clearRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  return fillRect(x, y, w, h, colours[kClearIndex], true);
}

int OsdPixmap::drawPolyline(const PointList& points, uint32_t value, bool closed) {
  if (points.size() < 2) return -1;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    drawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, value);
  // With two points the closing line would only retrace the single segment.
  if (closed && points.size() >= 3) drawLine(points.back().x, points.back().y, points[0].x, points[0].y, value);
  return 0;
}

int OsdPixmap::drawPolylineIndexed(const PointList& points, int32_t index, bool closed) {
  return drawPolyline(points, colourAt(index), closed);
}
