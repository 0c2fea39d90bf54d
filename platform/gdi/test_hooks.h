// test_hooks.h - seams for tests of code that paints: a window's pixels and the live objects.
//
// Product code never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/user/usertypes.h"

namespace kvtest {

// The pixels of `hwnd`'s client area, top row first, each 0x00RRGGBB; empty when the window has
// never been painted through GetDC. *width and *height (may be null) get the area's size.
std::vector<uint32_t> windowPixels(HWND hwnd, int* width, int* height);

// Contexts not yet released or deleted, and bitmaps, regions and brushes not yet deleted (the
// stock objects excluded).
struct GdiObjectCounts {
  size_t contexts;
  size_t bitmaps;
  size_t regions = 0;
  size_t brushes = 0;  // the stock brushes excluded
};
GdiObjectCounts gdiObjectCounts();

// StretchDIBits and kvgdi::paintInPlace calls made so far, whatever their outcome (each paint of a
// memory picture).
size_t stretchDIBitsCalls();

}  // namespace kvtest
