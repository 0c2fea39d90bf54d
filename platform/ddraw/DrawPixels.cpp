// DrawPixels.cpp - the picture as a top-down 32-bit DIB.
#include "platform/ddraw/DrawPixels.h"

#include "platform/gdi/blit.h"

namespace kvddraw {

void drawPixels(HDC dc, int width, int height, const uint32_t* pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace kvddraw
