// DisplayModes.h - the list of full-screen display modes as packed mode words.
//
// A mode word is (width << 20) | (height << 8) | bits per pixel. The list is a JVector whose
// entries carry the word as their value (it points at nothing).
//
// Thread safety: none; a list belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jcontainers/JVector.h"
#include "platform/ddraw/ddraw.h"

using JModeList = JVector<void>;

constexpr uint32_t packDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  return width << 20 | height << 8 | bitsPerPixel;
}
// The word of entry `index`. REQUIRES: 0 <= index < modes.size().
uint32_t displayModeAt(JModeList& modes, int32_t index);

// The EnumDisplayModes callback: logs the mode and appends its word to the JModeList `context`.
HRESULT collectDisplayMode(LPDDSURFACEDESC mode, void* context);
