// DrawPixels.cpp - the pictures as top-down 32-bit DIBs.
#include "platform/ddraw/DrawPixels.h"

#include "platform/gdi/blit.h"

namespace kvddraw {

namespace {

// A DIB header followed by the colour masks of BI_BITFIELDS.
struct MaskedInfo {
  BITMAPINFOHEADER header;
  DWORD masks[3];
};

BITMAPINFOHEADER headerOf(int width, int height, DWORD compression) {
  return {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, compression, 0, 0, 0, 0, 0};
}

}  // namespace

void drawPixels(HDC dc, int width, int height, const uint32_t* pixels) {
  BITMAPINFO info{};
  info.bmiHeader = headerOf(width, height, BI_RGB);
  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

void drawRgbArea(HDC dc, int width, int height, const uint32_t* pixels, int pitch, int rows, int x, int y) {
  const MaskedInfo info{headerOf(pitch, rows, BI_BITFIELDS), {0xFF0000, 0xFF00, 0xFF}};
  StretchDIBits(dc, 0, 0, width, height, x, y, width, height, pixels, reinterpret_cast<const BITMAPINFO*>(&info),
                DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace kvddraw
