// DrawState.cpp - the one driver state, pixel formats, and the test seams over them.
#include "platform/ddraw/DrawState.h"

#include <algorithm>

#include "platform/user/metrics.h"
#include "platform/user/screen.h"

namespace kvddraw {

// Holds the single driver state that draw objects, surfaces and clippers share, and provides RGB
// formats and test hooks over that state. It is built on the first call, just once even if threads
// race, and is never destroyed, so objects released late still find its mutex. The accessor itself
// does not lock; its callers do.
DrawState& drawState() {
  static DrawState* const state = [] {
    auto* made = new DrawState;
    // On a real display the desktop mode is the display's size, and that mode can be set.
    if (kvuser::screenInUse()) {
      kvtest::DDrawDriver& driver = made->driver;
      driver.desktop.width = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
      driver.desktop.height = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
      const kvtest::DDrawMode& desktop = driver.desktop;
      // Width, height and depth must all match for the desktop mode to count as listed already.
      if (std::none_of(driver.modes.begin(), driver.modes.end(), [&](const kvtest::DDrawMode& mode) {
            return mode.width == desktop.width && mode.height == desktop.height &&
                   mode.bitsPerPixel == desktop.bitsPerPixel;
          }))
        driver.modes.push_back(desktop);
      made->mode = desktop;
    }
    return made;
  }();
  return *state;
}

// 16 gives the 5-6-5 layout; every other depth gets the 8-bit masks, so judging the depth is left
// to the caller, as makeChain does through bytesOf.
DDPIXELFORMAT rgbFormat(DWORD bitsPerPixel) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_RGB;
  format.dwRGBBitCount = bitsPerPixel;
  if (bitsPerPixel == 16) {
    format.dwRBitMask = 0xF800;
    format.dwGBitMask = 0x07E0;
    format.dwBBitMask = 0x001F;
  } else {
    format.dwRBitMask = 0xFF0000;
    format.dwGBitMask = 0x00FF00;
    format.dwBBitMask = 0x0000FF;
  }
  return format;
}

}  // namespace kvddraw

void kvtest::setDDrawDriver(const DDrawDriver& driver) {
  kvddraw::DrawState& state = kvddraw::drawState();
  std::lock_guard hold(state.mutex);
  state.driver = driver;
  // The mode follows the new desktop, but the generation stays, so this alone does not lose
  // existing surfaces.
  state.mode = driver.desktop;
}

void kvtest::loseDDrawSurfaces() {
  kvddraw::DrawState& state = kvddraw::drawState();
  std::lock_guard hold(state.mutex);
  // No surface is touched; each chain is found to be lost when its own number is next compared.
  ++state.generation;
}

kvtest::DDrawOverlay kvtest::ddrawOverlayOf(IDirectDrawSurface2* overlay) {
  kvddraw::DrawState& state = kvddraw::drawState();
  std::lock_guard hold(state.mutex);
  // The cast is unchecked, so `overlay` must be a non-null surface made by this implementation.
  kvddraw::Chain& chain = static_cast<kvddraw::Surface*>(overlay)->chain();
  return {chain.overlayShown, chain.overlayDest, chain.overlayKey};
}

kvtest::DDrawObjectCounts kvtest::ddrawObjectCounts() {
  kvddraw::DrawState& state = kvddraw::drawState();
  std::lock_guard hold(state.mutex);
  return {state.draws, state.surfaces, state.clippers};
}
