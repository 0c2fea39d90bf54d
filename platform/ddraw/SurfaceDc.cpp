// SurfaceDc.cpp - device contexts over surfaces: GetDC copies the pixels into a memory context
// of platform/gdi, ReleaseDC copies what was drawn there back.
#include <vector>

#include "platform/ddraw/DrawPixels.h"
#include "platform/ddraw/DrawState.h"
#include "platform/ddraw/Pixels.h"
#include "platform/gdi/bits.h"
#include "platform/gdi/dc.h"

namespace kvddraw {

// Selecting the former bitmap back comes first, because GDI does not delete a bitmap that is still
// selected into a context. Clearing `locked` ends the hold GetDC placed on the surface. Takes no
// lock itself; ReleaseDC calls it with the state mutex held.
void dropDc(Surface& surface) {
  if (surface.dc == 0) return;
  SelectObject(surface.dc, surface.dcFormer);
  DeleteDC(surface.dc);
  DeleteObject(surface.dcBitmap);
  surface.dc = 0;
  surface.dcBitmap = 0;
  surface.dcFormer = 0;
  surface.locked = false;
}

HRESULT Surface::GetDC(HDC* out) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = 0;
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  Chain& chain = *ownerChain;
  if (chain.generation != state.generation) return DDERR_SURFACELOST;
  // Tested before `locked`, since GetDC sets both: a second GetDC gets this code and not
  // DDERR_SURFACEBUSY.
  if (dc != 0) return DDERR_DCALREADYCREATED;
  if (locked) return DDERR_SURFACEBUSY;
  if (!writableFormat(chain.format)) return DDERR_CANTCREATEDC;
  const int width = static_cast<int>(chain.width), height = static_cast<int>(chain.height);
  if (index == 0) frontWritten(chain, {0, 0, width, height}, false);
  dc = CreateCompatibleDC(0);
  if (dc != 0) dcBitmap = CreateCompatibleBitmap(dc, width, height);
  if (dcBitmap != 0) dcFormer = SelectObject(dc, dcBitmap);
  // Still 0 if any of the three steps failed, so one test covers them all. This relies on
  // `dcBitmap` and `dcFormer` being 0 on entry, as dropDc leaves them.
  if (dcFormer == 0) {
    if (dcBitmap != 0) DeleteObject(dcBitmap);
    if (dc != 0) DeleteDC(dc);
    dc = 0;
    dcBitmap = 0;
    return DDERR_CANTCREATEDC;
  }
  // Packed rows of `width` pixels, while the surface's rows lie `chain.pitch` bytes apart.
  std::vector<uint32_t> copy(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      copy[static_cast<size_t>(y) * width + x] = readPixel(chain.format, pixels.data() + y * chain.pitch, x);
  drawPixels(dc, width, height, copy.data());
  locked = true;
  *out = dc;
  return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC given) {
  std::lock_guard hold(drawState().mutex);
  // Without the test for 0, a null context would match a surface that has none out.
  if (given == 0 || given != dc) return DDERR_INVALIDPARAMS;
  Chain& chain = *ownerChain;
  const DWORD bytes = chain.format.dwRGBBitCount / 8;
  std::vector<uint32_t> drawn(static_cast<size_t>(chain.width) * chain.height, 0u);
  GetBitmapBits(dcBitmap, static_cast<LONG>(drawn.size() * sizeof(uint32_t)), drawn.data());
  for (DWORD y = 0; y < chain.height; ++y)
    for (DWORD x = 0; x < chain.width; ++x)
      writePixel(chain.format, pixels.data() + y * chain.pitch + x * bytes, drawn[size_t{y} * chain.width + x]);
  // Only after GetBitmapBits, as this deletes the bitmap.
  dropDc(*this);
  if (index == 0) present(chain);
  return DD_OK;
}

}  // namespace kvddraw
