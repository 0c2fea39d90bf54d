// test_hooks.cpp - reading back window pixels and counting live objects.
#include "platform/gdi/test_hooks.h"

#include "platform/gdi/GdiState.h"

// Returns a copy taken under the lock, so later painting does not change what the test holds. A
// window without a surface gives size 0 x 0 and no pixels.
std::vector<uint32_t> kvtest::windowPixels(HWND hwnd, int* width, int* height) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  const auto found = state.windowSurfaces.find(hwnd);
  const kvgdi::Surface* surface = found == state.windowSurfaces.end() ? nullptr : found->second.get();
  if (width != nullptr) *width = surface ? surface->width : 0;
  if (height != nullptr) *height = surface ? surface->height : 0;
  return surface ? surface->pixels : std::vector<uint32_t>{};
}

kvtest::GdiObjectCounts kvtest::gdiObjectCounts() {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  // The stock objects live in the same tables as created ones, so one bitmap and six brushes are
  // subtracted; these numbers must follow any change to the stock set.
  return {state.contexts.size(), state.bitmaps.size() - 1, state.regions.size(), state.brushes.size() - 6};
}

size_t kvtest::stretchDIBitsCalls() {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  return state.stretchDIBitsCalls;
}
