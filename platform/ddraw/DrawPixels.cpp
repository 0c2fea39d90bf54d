// DrawPixels.cpp - the pictures as top-down 32-bit DIBs.
#include "platform/ddraw/DrawPixels.h"

#include "platform/gdi/blit.h"

namespace kvddraw {

void drawPixels(HDC dc, int width, int height, const uint32_t* pixels) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace kvddraw
