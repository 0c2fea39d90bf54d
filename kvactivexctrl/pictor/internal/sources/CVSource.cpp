// CVSource.cpp - the video part's base and its still picture buffer.
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"

#include <cstring>
#include <new>

#include "kvactivexctrl/pictor/internal/base/YCbCrSamples.h"
#include "kvapi/kvstream/core/JStream.h"

namespace {

// Keeps a still picture buffer for a video part, either as YUY2 with two bytes per pixel or as RGB
// with four. When only the pixel format changes, the picture is converted into a new buffer; when
// the size changes, it is replaced by a plain colour. The geometry, decoder size and mode of the
// last accepted request are remembered, and the next request is compared with them to choose
// between these paths. Allocation does not throw, so the buffer may be null afterwards.
size_t bufferBytes(int rowLength, int height, bool rgb) {
  // Widened before multiplying, so the product is not computed in int. A 720 x 576 picture takes
  // 829440 bytes as YUY2 and 1658880 as RGB.
  return static_cast<size_t>(rowLength) * static_cast<size_t>(height) * (rgb ? 4u : 2u);
}

uint32_t rgbPixel(BYTE r, BYTE g, BYTE b) { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }

// YUY2 rows of `old` (pairs Y0 Cb Y1 Cr) into 0x00RRGGBB pixels of `out`; both rowLength wide.
void yuy2ToRgb(const uint8_t* old, uint8_t* out, int rowLength, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = old + static_cast<size_t>(y) * rowLength * 2;
    uint8_t* row = out + static_cast<size_t>(y) * rowLength * 4;
    for (int x = 0; x + 1 < rowLength; x += 2) {
      // Two neighbouring pixels share one Cb and one Cr; the pair at x = 2 starts at byte 4.
      const BYTE y0 = in[x * 2], cb = in[x * 2 + 1], y1 = in[x * 2 + 2], cr = in[x * 2 + 3];
      const uint32_t p0 = rgbPixel(yCrToR(y0, cb, cr), yCbCrToG(y0, cb, cr), yCbToB(y0, cb, cr));
      const uint32_t p1 = rgbPixel(yCrToR(y1, cb, cr), yCbCrToG(y1, cb, cr), yCbToB(y1, cb, cr));
      std::memcpy(row + x * 4, &p0, 4);
      std::memcpy(row + x * 4 + 4, &p1, 4);
    }
  }
}

// 0x00RRGGBB pixels into YUY2 pairs; a pair takes the chroma of its first pixel.
void rgbToYuy2(const uint8_t* old, uint8_t* out, int rowLength, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = old + static_cast<size_t>(y) * rowLength * 4;
    uint8_t* row = out + static_cast<size_t>(y) * rowLength * 2;
    for (int x = 0; x + 1 < rowLength; x += 2) {
      uint32_t p0, p1;
      std::memcpy(&p0, in + x * 4, 4);
      std::memcpy(&p1, in + x * 4 + 4, 4);
      // Narrowing to BYTE keeps the low eight bits, so 0x00123456 splits into 0x12, 0x34 and 0x56.
      const BYTE r0 = p0 >> 16, g0 = p0 >> 8, b0 = p0;
      const BYTE r1 = p1 >> 16, g1 = p1 >> 8, b1 = p1;
      row[x * 2] = rgbToY(r0, g0, b0);
      row[x * 2 + 1] = rgbToCb(r0, g0, b0);
      row[x * 2 + 2] = rgbToY(r1, g1, b1);
      row[x * 2 + 3] = rgbToCr(r0, g0, b0);
    }
  }
}

void fill(uint8_t* buffer, int rowLength, int height, bool rgb, DWORD bbggrr) {
  // Red is in the low byte here, the reverse of the buffer's pixels: 0x00FF8000 becomes pixel
  // 0x000080FF.
  const BYTE r = bbggrr & 0xFF, g = (bbggrr >> 8) & 0xFF, b = (bbggrr >> 16) & 0xFF;
  const size_t pixels = static_cast<size_t>(rowLength) * static_cast<size_t>(height);
  if (rgb) {
    const uint32_t p = rgbPixel(r, g, b);
    for (size_t i = 0; i < pixels; ++i) std::memcpy(buffer + i * 4, &p, 4);
    return;
  }
  const uint8_t pair[4] = {rgbToY(r, g, b), rgbToCb(r, g, b), rgbToY(r, g, b), rgbToCr(r, g, b)};
  for (size_t i = 0; i + 1 < pixels; i += 2) std::memcpy(buffer + i * 2, pair, 4);
}

}  // namespace

CVSource::CVSource(const char* url) { setUrl(url); }

CVSource::~CVSource() { delete[] pictureBuffer; }

void CVSource::setQueue(int n) {
  if (stream) stream->setQueue(n);
}

// These modes use four bytes per pixel, all others two; sizing and conversion both rely on this
// one test.
bool CVSource::isRgbMode(int mode) { return mode == 1 || mode == 2 || mode == 4; }

void CVSource::preparePictureBuffer(int rowLength, int height, int decoderSize, int videoMode, DWORD bbggrr) {
  // Leaves before anything is recorded; a negative size would turn into a huge count once cast to
  // size_t.
  if (rowLength < 0 || height < 0) return;
  const bool rgb = isRgbMode(videoMode);
  const bool sameSize = rowLength == pictureRowLength && height == pictureHeight;
  // A buffer of another geometry is never converted: its rows would not fit the new one.
  if (pictureBuffer && decoderSize == pictureDecoderSize && sameSize) {
    const bool wasRgb = isRgbMode(pictureVideoMode);
    // A switch within the same format, such as mode 1 to 2, keeps the buffer and its picture
    // untouched.
    if (wasRgb != rgb) {
      uint8_t* converted = new (std::nothrow) uint8_t[bufferBytes(rowLength, height, rgb)];
      if (converted) {
        if (rgb)
          yuy2ToRgb(pictureBuffer, converted, rowLength, height);
        else
          rgbToYuy2(pictureBuffer, converted, rowLength, height);
      }
      // The old picture goes even if the new allocation failed, since its layout no longer matches
      // the mode recorded below.
      delete[] pictureBuffer;
      pictureBuffer = converted;
    }
  } else if (pictureBuffer || decoderSize != pictureDecoderSize || videoMode != pictureVideoMode) {
    // With no buffer held, this is reached only through a new decoder size or video mode, not
    // through new geometry alone.
    delete[] pictureBuffer;
    pictureBuffer = new (std::nothrow) uint8_t[bufferBytes(rowLength, height, rgb)];
    if (pictureBuffer) fill(pictureBuffer, rowLength, height, rgb, bbggrr);
  }
  // Recorded even when allocation failed, so these fields describe the last request and do not
  // prove that a buffer exists.
  pictureRowLength = rowLength;
  pictureHeight = height;
  pictureDecoderSize = decoderSize;
  pictureVideoMode = videoMode;
}
