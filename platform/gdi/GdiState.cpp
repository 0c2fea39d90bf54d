// GdiState.cpp - the one drawing state and the surfaces behind contexts.
#include "platform/gdi/GdiState.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "platform/gdi/compose.h"
#include "platform/user/screen.h"

namespace kvgdi {

namespace {
// Bitmaps larger than this (1 GiB of pixels) are refused rather than attempted.
constexpr int64_t kMaxPixels = int64_t{1} << 28;
}  // namespace

GdiState& gdiState() {
  static GdiState* const state = [] {
    auto* made = new GdiState;
    made->stockBitmap = made->bitmaps.insert(Bitmap{makeSurface(1, 1), 0});
    // WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH; NULL_BRUSH paints nothing
    // and is kept as a brush that FillRgn skips.
    const uint32_t stockPixels[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int index = 0; index < 5; ++index)
      made->stockBrushes[index] = made->brushes.insert(Brush{stockPixels[index], true});
    made->stockBrushes[5] = made->brushes.insert(Brush{0xFFFFFFFFu, true});
    Font system;
    system.logfont.lfHeight = 16;
    system.logfont.lfWeight = 400;
    const char16_t face[] = u"System";
    std::copy(std::begin(face), std::end(face), system.logfont.lfFaceName);
    system.stock = true;
    made->stockFont = made->fonts.insert(system);
    kvuser::setPictureSource(&composeWindow);
    return made;
  }();
  return *state;
}

const std::shared_ptr<Surface>* surfaceOf(GdiState& state, HDC hdc) {
  DeviceContext* context = state.contexts.find(hdc);
  if (context == nullptr) return nullptr;
  if (context->target) return &context->target;
  Bitmap* bitmap = state.bitmaps.find(context->selected);
  return bitmap == nullptr ? nullptr : &bitmap->surface;
}

const Surface* sourceOf(GdiState& state, HDC hdc) {
  const std::shared_ptr<Surface>* surface = surfaceOf(state, hdc);
  return surface == nullptr ? nullptr : surface->get();
}

Surface* targetOf(GdiState& state, HDC hdc, bool overwritesAll) {
  Surface* const target = const_cast<Surface*>(sourceOf(state, hdc));  // the state is not const
  if (target != nullptr) beforeWrite(*target, overwritesAll);
  return target;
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
