// Surface.cpp - surfaces and flip chains: locking, descriptions, attachments, flips, colour keys
// and overlays.
#include <cstring>

#include "platform/ddraw/DrawState.h"

namespace kvddraw {

namespace {

RECT wholeOf(const Chain& chain) { return {0, 0, static_cast<LONG>(chain.width), static_cast<LONG>(chain.height)}; }

// `*rect`, or the whole surface for null; false when it is empty or leaves the surface.
bool areaOf(const Chain& chain, const RECT* rect, RECT* area) {
  *area = rect ? *rect : wholeOf(chain);
  // Right and bottom are exclusive: a surface 640 wide accepts right = 640 and refuses 641.
  // Checking here keeps the pixel offsets later computed from the area inside the buffer.
  return area->left >= 0 && area->top >= 0 && area->left < area->right && area->top < area->bottom &&
         area->right <= static_cast<LONG>(chain.width) && area->bottom <= static_cast<LONG>(chain.height);
}

DWORD bytesPerPixel(const Chain& chain) { return chain.format.dwRGBBitCount / 8; }

}  // namespace

// Runs under the mutex when reached from Surface::Release. The overlay list and overlayOnto are
// plain pointers, so this chain must be taken out of both, or a later present would follow a
// dangling one. The owner is still alive here because Release gives up the chain's reference to it
// only afterwards.
Chain::~Chain() {
  if (primary && owner != nullptr) owner->hasPrimary = false;
  std::vector<Chain*>& overlays = drawState().overlays;
  std::erase(overlays, this);
  for (Chain* overlay : overlays)
    if (overlay->overlayOnto == this) {
      overlay->overlayOnto = nullptr;
      overlay->overlayShown = false;
    }
}

// Counts buffers, not chains: a front with two back buffers adds three.
Surface::Surface(Chain* chain, size_t index, DWORD bufferCaps) : caps(bufferCaps), ownerChain(chain), index(index) {
  ++drawState().surfaces;
}
Surface::~Surface() {
  dropDc(*this);
  --drawState().surfaces;
}

HRESULT Surface::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IDirectDrawSurface && iid != IID_IDirectDrawSurface2) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IDirectDrawSurface2*>(this);
  return S_OK;
}

// The buffers of a chain share one count, so a reference to any of them keeps the whole chain
// alive.
ULONG Surface::AddRef() { return ++ownerChain->references; }

ULONG Surface::Release() {
  const ULONG left = --ownerChain->references;
  if (left != 0) return left;
  // Both pointers are copied out because the delete destroys this surface along with its chain.
  // They are released after the lock ends: std::mutex is not recursive, and a last Release may
  // need it.
  Draw* owner = nullptr;
  Clipper* clipper = nullptr;
  {
    std::lock_guard hold(drawState().mutex);
    owner = ownerChain->owner;
    clipper = ownerChain->clipper;
    delete ownerChain;  // deletes this
  }
  if (clipper != nullptr) clipper->Release();
  if (owner != nullptr) owner->Release();
  return 0;
}

HRESULT Surface::Lock(RECT* rect, LPDDSURFACEDESC desc, DWORD, HANDLE) {
  // The size must match exactly, since GetSurfaceDescLocked overwrites the whole structure.
  if (desc == nullptr || desc->dwSize != sizeof *desc) return DDERR_INVALIDPARAMS;
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  if (ownerChain->generation != state.generation) return DDERR_SURFACELOST;
  // Simulates a busy device: with a count of 2, two calls return DDERR_WASSTILLDRAWING and the
  // next goes on. A lost surface is refused earlier and does not use up the count.
  if (state.driver.stillDrawingLocks > 0) {
    --state.driver.stillDrawingLocks;
    return DDERR_WASSTILLDRAWING;
  }
  if (locked) return DDERR_SURFACEBUSY;
  RECT area{};
  if (!areaOf(*ownerChain, rect, &area)) return DDERR_INVALIDRECT;
  // The caller may read the area or write only part of it, so `overwritten` is false and
  // window-held pixels are copied back before the pointer is given out.
  if (index == 0) frontWritten(*ownerChain, area, false);
  locked = true;
  GetSurfaceDescLocked(desc);
  // Points at the area's first pixel, while the pitch stays that of the whole surface. With pitch
  // 2560 and 4 bytes a pixel, left 10 and top 2 give offset 5160.
  desc->lpSurface = pixels.data() + area.top * ownerChain->pitch + area.left * bytesPerPixel(*ownerChain);
  desc->dwFlags |= DDSD_LPSURFACE;
  return DD_OK;
}

HRESULT Surface::Unlock(void*) {
  std::lock_guard hold(drawState().mutex);
  if (!locked) return DDERR_NOTLOCKED;
  // Cleared before presenting, because overlayLayers leaves out a locked overlay. An overlay whose
  // pixels equal those last shown is not presented again.
  locked = false;
  if (index == 0 && frontChanged(*ownerChain)) present(*ownerChain);
  return DD_OK;
}

void Surface::GetSurfaceDescLocked(LPDDSURFACEDESC desc) const {
  std::memset(desc, 0, sizeof *desc);
  desc->dwSize = sizeof *desc;
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = ownerChain->width;
  desc->dwHeight = ownerChain->height;
  desc->lPitch = ownerChain->pitch;
  desc->ddpfPixelFormat = ownerChain->format;
  desc->ddsCaps.dwCaps = caps;
  // Only the front reports back buffers, and it leaves itself out: a chain of three reports 2.
  if (ownerChain->buffers.size() > 1 && index == 0) {
    desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc->dwBackBufferCount = static_cast<DWORD>(ownerChain->buffers.size() - 1);
  }
  desc->ddckCKDestOverlay = ownerChain->destOverlayKey;
  desc->ddckCKSrcOverlay = ownerChain->srcOverlayKey;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
  if (desc == nullptr || desc->dwSize != sizeof *desc) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  GetSurfaceDescLocked(desc);
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS* wanted, LPDIRECTDRAWSURFACE2* attached) {
  if (wanted == nullptr || attached == nullptr) return DDERR_INVALIDPARAMS;
  *attached = nullptr;
  std::lock_guard hold(drawState().mutex);
  const size_t count = ownerChain->buffers.size();
  // Walks the chain as a ring from the next buffer and stops before coming back to this one: from
  // index 1 of three it tries 2, then 0. A buffer matches when it has all the wanted bits; extra
  // bits do not matter.
  for (size_t step = 1; step < count; ++step) {
    Surface* next = ownerChain->buffers[(index + step) % count].get();
    if ((next->caps & wanted->dwCaps) == wanted->dwCaps) {
      next->AddRef();
      *attached = next;
      return DD_OK;
    }
  }
  return DDERR_NOTFOUND;
}

// Reports just the next buffer of the ring, so a caller reaches the others by enumerating from the
// surface it is given. The callback runs after the lock is released, so it can call back into the
// interfaces. The reference added for it is not released here; that is left to the callback.
HRESULT Surface::EnumAttachedSurfaces(void* context, LPDDENUMSURFACESCALLBACK callback) {
  if (callback == nullptr) return DDERR_INVALIDPARAMS;
  Surface* next = nullptr;
  DDSURFACEDESC desc{};
  {
    std::lock_guard hold(drawState().mutex);
    const size_t count = ownerChain->buffers.size();
    if (count < 2) return DD_OK;
    next = ownerChain->buffers[(index + 1) % count].get();
    next->AddRef();
    next->GetSurfaceDescLocked(&desc);
  }
  callback(static_cast<IDirectDrawSurface2*>(next), &desc, context);
  return DD_OK;
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper) {
  // The new clipper gains its reference before the old one loses its own, so setting the same
  // clipper again cannot drop its count to zero. The clipper must be this driver's own class, as
  // the cast below does not check.
  if (clipper != nullptr) clipper->AddRef();
  Clipper* old = nullptr;
  {
    std::lock_guard hold(drawState().mutex);
    old = ownerChain->clipper;
    ownerChain->clipper = static_cast<Clipper*>(clipper);
  }
  if (old != nullptr) old->Release();
  return DD_OK;
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE2 target, DWORD) {
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  if (target != nullptr) return DDERR_INVALIDPARAMS;
  if (index != 0 || ownerChain->buffers.size() < 2) return DDERR_NOTFLIPPABLE;
  if (ownerChain->generation != state.generation) return DDERR_SURFACELOST;
  // A pointer from Lock points into a buffer's storage, which the swaps would hand to a different
  // surface.
  for (const auto& buffer : ownerChain->buffers)
    if (buffer->locked) return DDERR_SURFACEBUSY;
  // The front's old pixels live on in the last back buffer, so those held in the window must be
  // settled rather than dropped.
  frontWritten(*ownerChain, wholeOf(*ownerChain), false);
  // Rotates the pixel storage by one while the surface objects keep their index and caps: contents
  // A, B, C become B, C, A.
  for (size_t i = 0; i + 1 < ownerChain->buffers.size(); ++i)
    ownerChain->buffers[i]->pixels.swap(ownerChain->buffers[i + 1]->pixels);
  present(*ownerChain);
  return DD_OK;
}

HRESULT Surface::IsLost() {
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  return ownerChain->generation == state.generation ? DD_OK : DDERR_SURFACELOST;
}

HRESULT Surface::Restore() {
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  if (ownerChain->generation == state.generation) return DD_OK;
  for (const auto& buffer : ownerChain->buffers)
    if (buffer->locked) return DDERR_SURFACEBUSY;  // the caller still holds the old pixels
  // Only a primary follows the display mode, and its pixels are cleared; other chains keep their
  // size and contents. The format is set before the pitch, which is computed from it: 640 x 480 at
  // 16 bits gives a pitch of 1280 and 614400 bytes a buffer.
  if (ownerChain->primary) {
    ownerChain->width = state.mode.width;
    ownerChain->height = state.mode.height;
    ownerChain->format = rgbFormat(state.mode.bitsPerPixel);
    ownerChain->pitch = static_cast<LONG>(ownerChain->width * bytesPerPixel(*ownerChain));
    for (const auto& buffer : ownerChain->buffers)
      buffer->pixels.assign(size_t(ownerChain->pitch) * ownerChain->height, 0);
    // Dropped, not settled: the held area belongs to the old size, and copying it back could write
    // outside the new buffers.
    ownerChain->heldInWindow.reset();
    ownerChain->solidArea = RECT{};
  }
  ownerChain->generation = state.generation;
  return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
  if (key == nullptr) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  if (flags == DDCKEY_DESTOVERLAY) {
    ownerChain->destOverlayKey = *key;
    // Keyed overlays hold their own copy of the key, taken in UpdateOverlay, so a new key must be
    // passed on to those shown on this chain before it is presented.
    for (Chain* overlay : drawState().overlays)
      if (overlay->overlayOnto == ownerChain && overlay->overlayKeyed) overlay->overlayKey = *key;
    if (ownerChain->primary) present(*ownerChain);
  } else if (flags == DDCKEY_SRCOVERLAY) {
    ownerChain->srcOverlayKey = *key;
  } else {
    return DDERR_UNSUPPORTED;
  }
  return DD_OK;
}

HRESULT Surface::UpdateOverlay(RECT* sourceRect, LPDIRECTDRAWSURFACE2 dest, RECT* destRect, DWORD flags, DDOVERLAYFX*) {
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  if (!(caps & DDSCAPS_OVERLAY)) return DDERR_NOOVERLAYHW;
  if (ownerChain->generation != state.generation) return DDERR_SURFACELOST;
  // Hiding needs no destination or rectangles. overlayOnto is kept, so the primary can be redrawn
  // without the overlay.
  if (flags & DDOVER_HIDE) {
    ownerChain->overlayShown = false;
    if (ownerChain->overlayOnto != nullptr) present(*ownerChain->overlayOnto);
    return DD_OK;
  }
  if (!(flags & DDOVER_SHOW) || dest == nullptr) return DDERR_INVALIDPARAMS;
  Chain& onto = static_cast<Surface*>(dest)->chain();
  if (!onto.primary) return DDERR_INVALIDPARAMS;
  RECT src{}, area{};
  // Both rectangles are checked before any field changes, so a refused call leaves the overlay as
  // it was.
  if (!areaOf(*ownerChain, sourceRect, &src) || !areaOf(onto, destRect, &area)) return DDERR_INVALIDRECT;
  Chain* former = ownerChain->overlayOnto;
  ownerChain->overlayShown = true;
  ownerChain->overlayOnto = &onto;
  ownerChain->overlaySource = src;
  ownerChain->overlayDest = area;
  ownerChain->overlayKeyed = flags & DDOVER_KEYDEST;
  ownerChain->overlayKey = flags & DDOVER_KEYDEST ? onto.destOverlayKey : ownerChain->srcOverlayKey;
  // An overlay moved to another primary must also be erased from the former one. This works only
  // after overlayOnto has changed, since present reads it to choose the layers.
  if (former != nullptr && former != &onto) present(*former);
  present(onto);
  return DD_OK;
}

HRESULT Surface::SetOverlayPosition(LONG x, LONG y) {
  std::lock_guard hold(drawState().mutex);
  if (!(caps & DDSCAPS_OVERLAY)) return DDERR_NOOVERLAYHW;
  RECT& dest = ownerChain->overlayDest;
  // Moves the rectangle and keeps its size: {10, 10, 110, 60} moved to (200, 0) becomes {200, 0,
  // 300, 50}. It may hang off the primary, as LayerRows clips columns and composeWindow skips rows
  // outside it.
  dest = {x, y, x + (dest.right - dest.left), y + (dest.bottom - dest.top)};
  present(*ownerChain);
  return DD_OK;
}

}  // namespace kvddraw
