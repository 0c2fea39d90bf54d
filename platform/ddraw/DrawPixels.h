// DrawPixels.h - pictures of 32-bit pixels drawn onto a device context.
//
// Thread safety: as the device context's.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"

namespace kvddraw {

// Copies `width` x `height` pixels, rows top-down and `width` apart, to (0, 0) of `dc`.
void drawPixels(HDC dc, int width, int height, const uint32_t* pixels);

}  // namespace kvddraw
