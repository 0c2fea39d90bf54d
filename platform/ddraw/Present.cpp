// Present.cpp - copying the display's pixels under a window into the window's client pixels.
#include <vector>

#include "platform/ddraw/DrawState.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/user/window.h"

namespace kvddraw {

namespace {

// 0x00RRGGBB of a 5-6-5 pixel, each field widened by repeating its top bits.
uint32_t widen565(uint16_t pixel) {
  const uint32_t r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

}  // namespace

void present(Chain& chain) {
  if (!chain.primary || chain.clipper == nullptr || chain.clipper->window() == 0) return;
  const HWND window = chain.clipper->window();
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return;
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width < 1 || height < 1) return;
  const Surface& front = *chain.buffers.front();
  const DWORD bytes = chain.format.dwRGBBitCount / 8;
  std::vector<uint32_t> picture(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  for (int y = 0; y < height; ++y) {
    const int64_t sy = int64_t{origin.y} + y;
    if (sy < 0 || sy >= chain.height) continue;
    for (int x = 0; x < width; ++x) {
      const int64_t sx = int64_t{origin.x} + x;
      if (sx < 0 || sx >= chain.width) continue;
      const uint8_t* at = front.pixels.data() + sy * chain.pitch + sx * bytes;
      uint32_t value = 0;
      if (bytes == 2) {
        value = widen565(static_cast<uint16_t>(at[0] | at[1] << 8));
      } else {
        value = (uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16);
      }
      picture[static_cast<size_t>(y) * width + x] = value;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC dc = GetDC(window);
  if (dc == 0) return;
  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(window, dc);
}

}  // namespace kvddraw
