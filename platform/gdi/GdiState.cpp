// GdiState.cpp - the one drawing state and the surfaces behind contexts.
#include "platform/gdi/GdiState.h"

#include <new>

namespace kvgdi {

namespace {
// Bitmaps larger than this (1 GiB of pixels) are refused rather than attempted.
constexpr int64_t kMaxPixels = int64_t{1} << 28;
}  // namespace

GdiState& gdiState() {
  static GdiState* const state = [] {
    auto* made = new GdiState;
    made->stockBitmap = made->bitmaps.insert(Bitmap{makeSurface(1, 1), 0});
    return made;
  }();
  return *state;
}

Surface* targetOf(GdiState& state, HDC hdc) {
  DeviceContext* context = state.contexts.find(hdc);
  if (context == nullptr) return nullptr;
  if (context->target) return context->target.get();
  Bitmap* bitmap = state.bitmaps.find(context->selected);
  return bitmap == nullptr ? nullptr : bitmap->surface.get();
}

std::shared_ptr<Surface> makeSurface(int width, int height) {
  if (width < 1 || height < 1 || int64_t{width} * height > kMaxPixels) return nullptr;
  try {
    auto surface = std::make_shared<Surface>();
    surface->width = width;
    surface->height = height;
    surface->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    return surface;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace kvgdi
