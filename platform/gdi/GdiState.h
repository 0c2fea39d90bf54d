// GdiState.h - the layer's drawing state: pixel surfaces, bitmaps, contexts and the surfaces
// behind windows' client areas.
//
// Thread safety: every member of GdiState is guarded by its mutex. Calls into the window manager
// (IsWindow, GetClientRect) may be made while it is held; the window manager never calls back.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gditypes.h"
#include "platform/kernel/keytable_internal.h"
#include "platform/user/usertypes.h"

namespace kvgdi {

// 32-bit pixels, top row first, `width` pixels a row.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

struct Bitmap {
  std::shared_ptr<Surface> surface;
  HDC selectedInto = 0;  // 0 when not selected; the stock bitmap ignores it
};

struct DeviceContext {
  HWND window = 0;                  // a window context's window, else 0
  std::shared_ptr<Surface> target;  // a window context's client area
  HBITMAP selected = 0;             // a memory context's bitmap
};

struct GdiState {
  std::mutex mutex;
  kvkernel::KeyTable<DeviceContext> contexts{0x01000000u, 4, 0x7FFFFFF0u, size_t{1} << 20};
  kvkernel::KeyTable<Bitmap> bitmaps{0x80000000u, 4, 0xFFFFFFF0u, size_t{1} << 20};
  HBITMAP stockBitmap = 0;
  std::unordered_map<HWND, std::shared_ptr<Surface>> windowSurfaces;
};

// The state, with the stock bitmap made.
GdiState& gdiState();

// The surface a context draws into, or null for an unknown context.
// REQUIRES: gdiState().mutex held.
Surface* targetOf(GdiState& state, HDC hdc);

// A surface of width x height pixels, all 0; null when memory cannot be had.
std::shared_ptr<Surface> makeSurface(int width, int height);

}  // namespace kvgdi
