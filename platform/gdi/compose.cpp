// compose.cpp - copying a window family's surfaces into one picture.
#include "platform/gdi/compose.h"

#include <algorithm>

#include "platform/gdi/GdiState.h"
#include "platform/user/screen.h"

namespace kvgdi {

bool composeWindow(HWND top, kvuser::Picture& picture) {
  const std::vector<kvuser::FamilyMember> family = kvuser::visibleFamily(top);
  if (family.empty()) return false;
  const RECT& whole = family.front().rect;
  const int width = whole.right, height = whole.bottom;
  if (width < 1 || height < 1) return false;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  for (const kvuser::FamilyMember& member : family) {
    const auto found = state.windowSurfaces.find(member.hwnd);
    const Surface* surface = found == state.windowSurfaces.end() ? nullptr : found->second.get();
    const LONG left = member.clip.left, right = member.clip.right;
    for (LONG y = member.clip.top; y < member.clip.bottom && left < right; ++y) {
      uint32_t* const into = picture.pixels.data() + static_cast<size_t>(y) * width;
      const LONG sy = y - member.rect.top;
      // The part of the row the surface covers (it may lag a resize); the rest reads 0.
      const LONG covered =
          surface == nullptr || sy >= surface->height ? left : std::min(right, member.rect.left + surface->width);
      if (covered > left)
        std::copy_n(surface->pixels.data() + static_cast<size_t>(sy) * surface->width + (left - member.rect.left),
                    covered - left, into + left);
      std::fill(into + std::max(left, covered), into + right, 0u);
    }
  }
  return true;
}

}  // namespace kvgdi
