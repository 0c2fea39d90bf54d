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

#include "platform/gdi/PixelLease.h"
#include "platform/gdi/fonttypes.h"
#include "platform/gdi/gditypes.h"
#include "platform/kernel/keytable_internal.h"
#include "platform/user/usertypes.h"

namespace kvgdi {

// 32-bit pixels, top row first, `width` pixels a row. A window's surface may be lent to the
// display (lend): writers call beforeWrite first.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  std::weak_ptr<PixelLease> lent;  // the lease on the pixels as they are, while one is held
  SparePixels spare;
};

// A lease on `surface`'s pixels as they are now (surface.pixels.data() stays valid and
// unchanged while it is held).
std::shared_ptr<const void> lend(const std::shared_ptr<Surface>& surface);
// Called before `surface`'s pixels change: lent pixels go to their lease and the surface goes
// on with a copy of them, or with spare pixels as they are when the write `overwritesAll`.
void beforeWrite(Surface& surface, bool overwritesAll = false);

struct Bitmap {
  std::shared_ptr<Surface> surface;
  HDC selectedInto = 0;  // 0 when not selected; the stock bitmap ignores it
};

struct DeviceContext {
  HWND window = 0;                  // a window context's window, else 0
  std::shared_ptr<Surface> target;  // a window context's client area
  HBITMAP selected = 0;             // a memory context's bitmap
  // Text state (text.h): the selected font (0: the stock font), colours as COLORREF, mode.
  HGDIOBJ font = 0;
  DWORD textColour = 0x000000;
  DWORD backColour = 0xFFFFFF;
  int backMode = 2;
  // A printer context's page (print.h): its dots per inch, 0 for other contexts.
  int printerDpi = 0;
  // The selected pen (pen.h); 0: a black pen one pixel wide.
  HGDIOBJ pen = 0;
};

// A solid pen: its colour as the surfaces hold it (0x00RRGGBB) and its width in pixels.
struct Pen {
  uint32_t pixel = 0;
  int width = 1;
};

// A font: what CreateFontIndirectW was given.
struct Font {
  LOGFONTW logfont{};
  bool stock = false;
};

// A region as rectangles that do not overlap; empty rectangles are never kept.
struct Region {
  std::vector<RECT> rects;
};

// A solid brush: its colour as the surfaces hold it (0x00RRGGBB).
struct Brush {
  uint32_t pixel = 0;
  bool stock = false;
};

struct GdiState {
  std::mutex mutex;
  kvkernel::KeyTable<DeviceContext> contexts{0x01000000u, 4, 0x7FFFFFF0u, size_t{1} << 20};
  kvkernel::KeyTable<Bitmap> bitmaps{0x80000000u, 4, 0xFFFFFFF0u, size_t{1} << 20};
  // Regions and brushes take keys that no context or bitmap can have (1 and 2 modulo 4).
  kvkernel::KeyTable<Region> regions{0x01000001u, 4, 0x7FFFFFF1u, size_t{1} << 20};
  kvkernel::KeyTable<Brush> brushes{0x01000002u, 4, 0x7FFFFFF2u, size_t{1} << 16};
  // Fonts take the keys 3 modulo 4.
  kvkernel::KeyTable<Font> fonts{0x01000003u, 4, 0x7FFFFFF3u, size_t{1} << 16};
  // Pens take the keys 1 modulo 4 above the regions' range.
  kvkernel::KeyTable<Pen> pens{0x80000001u, 4, 0xFFFFFFF1u, size_t{1} << 16};
  HGDIOBJ stockFont = 0;
  HBITMAP stockBitmap = 0;
  HGDIOBJ stockBrushes[6] = {};  // by stock index; 0 where the index is not a brush
  std::unordered_map<HWND, std::shared_ptr<Surface>> windowSurfaces;
  std::unordered_map<HWND, int> openWindowContexts;  // contexts from GetDC not yet released
  size_t stretchDIBitsCalls = 0;                     // for tests: paints from memory pictures
};

// The state, with the stock bitmap made.
GdiState& gdiState();

// The surface a context draws into, as held; null for an unknown context.
// REQUIRES: gdiState().mutex held.
const std::shared_ptr<Surface>* surfaceOf(GdiState& state, HDC hdc);
// The surface a context draws into, or null for an unknown context; its pixels are ready to be
// written (beforeWrite), all of them when `overwritesAll`.
// REQUIRES: gdiState().mutex held.
Surface* targetOf(GdiState& state, HDC hdc, bool overwritesAll = false);
// The surface a context draws into, to be read as it is.
// REQUIRES: gdiState().mutex held.
const Surface* sourceOf(GdiState& state, HDC hdc);

// A surface of width x height pixels, all 0; null when memory cannot be had.
std::shared_ptr<Surface> makeSurface(int width, int height);

}  // namespace kvgdi
