// FrontPixels.cpp - what a primary's front knows of its pixels: those held in its window, and a
// colour fill not written over since.
#include <cstring>

#include "platform/ddraw/DrawState.h"

namespace kvddraw {

void settle(Chain& chain) {
  if (!chain.heldInWindow) return;
  const Chain::WindowHeld& held = *chain.heldInWindow;
  const RECT& area = held.area;
  const size_t rowBytes = static_cast<size_t>(area.right - area.left) * 4;
  uint8_t* front = chain.buffers.front()->pixels.data();
  for (LONG y = area.top; y < area.bottom; ++y)
    std::memcpy(
        front + y * chain.pitch + area.left * 4,
        held.window.pixels + static_cast<size_t>(y - held.origin.y) * held.window.width + (area.left - held.origin.x),
        rowBytes);
  chain.heldInWindow.reset();
}

void frontWritten(Chain& chain, const RECT& area, bool overwritten) {
  const RECT* held = chain.heldInWindow ? &chain.heldInWindow->area : nullptr;
  if (overwritten && held != nullptr && area.left <= held->left && area.top <= held->top && held->right <= area.right &&
      held->bottom <= area.bottom)
    chain.heldInWindow.reset();
  else
    settle(chain);
  const RECT& solid = chain.solidArea;
  if (area.left < solid.right && solid.left < area.right && area.top < solid.bottom && solid.top < area.bottom)
    chain.solidArea = RECT{};
}

}  // namespace kvddraw
