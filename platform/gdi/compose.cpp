// compose.cpp - a window family's surfaces lent as the layers of one picture.
#include "platform/gdi/compose.h"

#include <algorithm>

#include "platform/gdi/GdiState.h"
#include "platform/user/screen.h"

namespace kvgdi {

// Builds a picture from a window family in the order visibleFamily gives, sizing it from the first
// member and lending each surface instead of copying it. The family is read before the layer's
// lock is taken, and the lock is held until the layers are filled. The layers are cleared first,
// so a false return leaves none behind.
bool composeWindow(HWND top, kvuser::Picture& picture, kvuser::Compose when) {
  picture.layers.clear();
  const std::vector<kvuser::FamilyMember> family = kvuser::visibleFamily(top);
  if (family.empty()) return false;
  const RECT& whole = family.front().rect;
  if (whole.right < 1 || whole.bottom < 1) return false;
  GdiState& state = gdiState();
  std::unique_lock hold(state.mutex, std::defer_lock);
  if (when == kvuser::Compose::now) {
    hold.lock();
  } else if (!hold.try_lock() ||  // a drawing call under way may be a paint
             std::any_of(family.begin(), family.end(), [&](const kvuser::FamilyMember& member) {
               return state.openWindowContexts.count(member.hwnd) != 0;
             })) {
    return false;
  }
  picture.width = whole.right;
  picture.height = whole.bottom;
  for (const kvuser::FamilyMember& member : family) {
    kvuser::PictureLayer& layer = picture.layers.emplace_back();
    layer.rect = member.rect;
    layer.clip = member.clip;
    const auto found = state.windowSurfaces.find(member.hwnd);
    // The layer stays, with its rectangle and clip but no pixels.
    if (found == state.windowSurfaces.end()) continue;
    const std::shared_ptr<Surface>& surface = found->second;
    layer.lease = lend(surface);
    layer.pixels = surface->pixels.data();
    layer.width = surface->width;
    layer.height = surface->height;
  }
  return true;
}

}  // namespace kvgdi
