// PaintInPlace.cpp - a context's pixels handed to a painter under the layer's lock.
#include "platform/gdi/PaintInPlace.h"

#include "platform/gdi/GdiState.h"

namespace kvgdi {

bool paintInPlace(HDC hdc, bool overwritesAll, const std::function<void(const PixelRows&)>& paint, LentPixels* lent) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  ++state.stretchDIBitsCalls;
  Surface* target = targetOf(state, hdc, overwritesAll);
  if (target == nullptr) return false;
  paint({target->pixels.data(), target->width, target->height});
  if (lent != nullptr) *lent = {lend(*surfaceOf(state, hdc)), target->pixels.data(), target->width, target->height};
  return true;
}

}  // namespace kvgdi
