// pixel.cpp - one pixel of a context's target.
#include "platform/gdi/pixel.h"

#include <mutex>

#include "platform/gdi/GdiState.h"

// Reads under the lock and checks the range before indexing, since rows lie end to end and a too
// large x would land in the next row.
COLORREF GetPixel(HDC hdc, int x, int y) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::Surface* surface = kvgdi::sourceOf(state, hdc);
  if (surface == nullptr || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return 0xFFFFFFFFu;
  const uint32_t pixel =
      surface->pixels[static_cast<size_t>(y) * static_cast<size_t>(surface->width) + static_cast<size_t>(x)];
  // Swaps red and blue: pixel 0x123456 is returned as 0x563412.
  return (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16;
}
