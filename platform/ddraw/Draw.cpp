// Draw.cpp - the draw object: driver capabilities, display modes and surface creation, and
// DirectDrawCreate.
#include <cstring>
#include <new>

#include "platform/ddraw/DrawState.h"

namespace kvddraw {

namespace {

// Reports what the driver offers, switches display modes and builds the chains of buffers behind
// surfaces. Control starts at DirectDrawCreate; SetCooperativeLevel must then store a level before
// CreateSurface works, and an exclusive one before SetDisplayMode works. CreateSurface leaves the
// checks and the building to makeChain and hands out the chain's first buffer. The current mode
// and the generation number live in the shared state under its mutex: new chains copy the
// generation, and a mode change raises it, which makes older chains count as lost.
constexpr DWORD kYUY2 = kvMakeFourCC('Y', 'U', 'Y', '2');

bool hasFourCC(const kvtest::DDrawDriver& driver, DWORD code) {
  for (DWORD listed : driver.fourCCs)
    if (listed == code) return true;
  return false;
}

// The bytes a pixel of `format` takes, or 0 for a format surfaces cannot have.
DWORD bytesOf(const DDPIXELFORMAT& format) {
  // FourCC is tested before RGB, so the bit count of a FourCC format has no say in the result.
  if (format.dwFlags & DDPF_FOURCC) return format.dwFourCC == kYUY2 ? 2 : 0;
  if (format.dwFlags & DDPF_RGB)
    return format.dwRGBBitCount == 16 || format.dwRGBBitCount == 32 ? format.dwRGBBitCount / 8 : 0;
  return 0;
}

DDSURFACEDESC modeDesc(const kvtest::DDrawMode& mode) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE | DDSD_CAPS;
  desc.dwWidth = mode.width;
  desc.dwHeight = mode.height;
  // Rows are reported without padding: 640 pixels at 16 bits give 1280 bytes.
  desc.lPitch = static_cast<LONG>(mode.width * (mode.bitsPerPixel / 8));
  desc.dwRefreshRate = 60;
  desc.ddpfPixelFormat = rgbFormat(mode.bitsPerPixel);
  desc.ddsCaps.dwCaps = mode.caps;
  return desc;
}

}  // namespace

// Changes the shared count without locking; DirectDrawCreate holds the mutex around the
// construction.
Draw::Draw() : driver(drawState().driver) { ++drawState().draws; }
Draw::~Draw() { --drawState().draws; }

HRESULT Draw::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IDirectDraw && iid != IID_IDirectDraw2) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IDirectDraw2*>(this);
  return S_OK;
}

ULONG Draw::AddRef() { return ++references; }

ULONG Draw::Release() {
  const ULONG left = --references;
  if (left == 0) {
    // The destructor lowers the shared count, so the deletion needs the mutex. The mutex belongs
    // to the state and outlives this object.
    std::lock_guard hold(drawState().mutex);
    delete this;
  }
  return left;
}

HRESULT Draw::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  if (clipper == nullptr || flags != 0 || outer != nullptr) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  *clipper = new (std::nothrow) Clipper;
  return *clipper ? DD_OK : DDERR_OUTOFMEMORY;
}

// Must run with the driver mutex held, as CreateSurface does. `*made` is set only on success, and
// then passes on a raw pointer to the whole chain; on every failure the unique_ptr destroys what
// was built so far.
HRESULT Draw::makeChain(const DDSURFACEDESC& desc, Chain** made) {
  DrawState& state = drawState();
  if (level == 0) return DDERR_NOCOOPERATIVELEVELSET;
  if (!(desc.dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
  const DWORD caps = desc.ddsCaps.dwCaps;
  const bool primary = caps & DDSCAPS_PRIMARYSURFACE;
  const bool flip = caps & DDSCAPS_FLIP;
  const DWORD backBuffers = desc.dwFlags & DDSD_BACKBUFFERCOUNT ? desc.dwBackBufferCount : 0;
  // The flip flag and the back buffer count must agree: FLIP with COMPLEX and a count of 2 passes,
  // while FLIP with no count, or a count without FLIP, is refused. At most 8 back buffers are
  // allowed.
  if (flip != (backBuffers > 0) || (flip && !(caps & DDSCAPS_COMPLEX)) || backBuffers > 8) return DDERR_INVALIDPARAMS;
  if (primary && hasPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
  if ((caps & DDSCAPS_OVERLAY) && !(driver.caps & DDCAPS_OVERLAY)) return DDERR_NOOVERLAYHW;
  auto chain = std::make_unique<Chain>();
  if (primary) {
    // A primary takes its size and format from the current mode, so a caller that names any of
    // them is refused.
    if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    chain->width = state.mode.width;
    chain->height = state.mode.height;
    chain->format = rgbFormat(state.mode.bitsPerPixel);
  } else {
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    // The upper bound also keeps the arithmetic in range: 16384 pixels of 4 bytes make a pitch of
    // 65536, and 16384 such rows make 2^30 bytes.
    if (desc.dwWidth < 1 || desc.dwHeight < 1 || desc.dwWidth > 16384 || desc.dwHeight > 16384)
      return DDERR_INVALIDPARAMS;
    chain->width = desc.dwWidth;
    chain->height = desc.dwHeight;
    chain->format = desc.dwFlags & DDSD_PIXELFORMAT ? desc.ddpfPixelFormat : rgbFormat(state.mode.bitsPerPixel);
    chain->format.dwSize = sizeof chain->format;
    if (chain->format.dwFlags & DDPF_FOURCC) {
      if (!hasFourCC(driver, chain->format.dwFourCC)) return DDERR_INVALIDPIXELFORMAT;
      // Overrides whatever the caller put there. Blt derives its bytes per pixel from this field,
      // and sameFormat compares it.
      chain->format.dwRGBBitCount = 16;
    }
  }
  const DWORD bytes = bytesOf(chain->format);
  if (bytes == 0) return DDERR_INVALIDPIXELFORMAT;
  chain->primary = primary;
  // YUY2 rows hold whole pixel pairs.
  const DWORD rowPixels = chain->format.dwFlags & DDPF_FOURCC ? (chain->width + 1) & ~DWORD{1} : chain->width;
  // A YUY2 surface 5 pixels wide is stored as 6, giving a pitch of 12 bytes; at 32 bits the same
  // width gives 20.
  chain->pitch = static_cast<LONG>(rowPixels * bytes);
  chain->generation = state.generation;
  // Position flags from the caller are dropped, because the loop below assigns them by index.
  const DWORD kind = caps & ~(DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE);
  try {
    // The front buffer comes on top of the count, so 2 back buffers make three surfaces: index 0
    // is the front, 1 the back buffer, and 2 carries neither flag. Without flipping the loop runs
    // once.
    for (DWORD i = 0; i <= backBuffers; ++i) {
      DWORD bufferCaps = kind;
      if (flip) bufferCaps |= i == 0 ? DDSCAPS_FRONTBUFFER : i == 1 ? DDSCAPS_BACKBUFFER : 0;
      if (primary && i == 0) bufferCaps |= DDSCAPS_VISIBLE;
      chain->buffers.push_back(std::make_unique<Surface>(chain.get(), i, bufferCaps));
      chain->buffers.back()->pixels.assign(static_cast<size_t>(chain->pitch) * chain->height, 0);
    }
    // Comes after the buffers so that a failed allocation cannot leave the list pointing at a
    // chain about to be destroyed. It sits inside the try because growing the list may throw too.
    if (caps & DDSCAPS_OVERLAY) state.overlays.push_back(chain.get());
  } catch (const std::bad_alloc&) {
    return DDERR_OUTOFMEMORY;
  }
  chain->owner = this;
  // The chain holds a reference on its draw object. It is taken after the last point of failure,
  // so a refused request leaves the count unchanged.
  AddRef();
  if (primary) hasPrimary = true;
  *made = chain.release();
  return DD_OK;
}

HRESULT Draw::CreateSurface(LPDDSURFACEDESC desc, IUnknown** surface, IUnknown* outer) {
  if (surface == nullptr) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (desc == nullptr || desc->dwSize != sizeof *desc || outer != nullptr) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  Chain* chain = nullptr;
  const HRESULT result = makeChain(*desc, &chain);
  if (result == DD_OK) *surface = static_cast<IDirectDrawSurface2*>(chain->buffers.front().get());
  return result;
}

HRESULT Draw::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, void* context, LPDDENUMMODESCALLBACK callback) {
  if (callback == nullptr || flags != 0) return DDERR_INVALIDPARAMS;
  std::vector<DDSURFACEDESC> modes;
  {
    std::lock_guard hold(drawState().mutex);
    for (const kvtest::DDrawMode& mode : driver.modes) {
      if (filter != nullptr) {
        if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != mode.width) continue;
        if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != mode.height) continue;
        // Of the filter's pixel format only the depth is compared; fields whose flag is absent do
        // not restrict the list.
        if ((filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != mode.bitsPerPixel)
          continue;
      }
      modes.push_back(modeDesc(mode));
    }
  }
  // The callbacks run after the mutex is released and work on copies, so a callback may call
  // methods that lock it, and whatever it writes into a description does not reach the driver's
  // list.
  for (DDSURFACEDESC& mode : modes)
    if (callback(&mode, context) == DDENUMRET_CANCEL) break;
  return DD_OK;
}

HRESULT Draw::GetCaps(DDCAPS* caps, DDCAPS* emulation) {
  if (caps == nullptr || caps->dwSize != sizeof *caps) return DDERR_INVALIDPARAMS;
  std::memset(caps, 0, sizeof *caps);
  caps->dwSize = sizeof *caps;
  caps->dwCaps = driver.caps;
  caps->dwNumFourCCCodes = static_cast<DWORD>(driver.fourCCs.size());
  caps->dwAlignSizeSrc = driver.alignSizeSrc;
  caps->dwAlignSizeDest = driver.alignSizeDest;
  caps->dwMinOverlayStretch = driver.minOverlayStretch;
  caps->dwMaxOverlayStretch = driver.maxOverlayStretch;
  // The emulation block is filled with zeros apart from its size, so it reports no abilities.
  if (emulation != nullptr) {
    std::memset(emulation, 0, sizeof *emulation);
    emulation->dwSize = sizeof *emulation;
  }
  return DD_OK;
}

HRESULT Draw::GetDisplayMode(LPDDSURFACEDESC desc) {
  if (desc == nullptr || desc->dwSize != sizeof *desc) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  *desc = modeDesc(drawState().mode);
  return DD_OK;
}

HRESULT Draw::GetFourCCCodes(DWORD* count, DWORD* codes) {
  if (count == nullptr) return DDERR_INVALIDPARAMS;
  const DWORD listed = static_cast<DWORD>(driver.fourCCs.size());
  // `count` is the capacity on entry and the full number on return: with 3 codes listed and room
  // for 2, two are written and the count becomes 3. Null `codes` just asks for the number.
  if (codes != nullptr)
    for (DWORD i = 0; i < listed && i < *count; ++i) codes[i] = driver.fourCCs[i];
  *count = listed;
  return DD_OK;
}

HRESULT Draw::SetCooperativeLevel(HWND, DWORD flags) {
  const bool exclusive = flags & DDSCL_EXCLUSIVE, fullScreen = flags & DDSCL_FULLSCREEN;
  const bool normal = flags & DDSCL_NORMAL;
  // Two combinations pass: EXCLUSIVE with FULLSCREEN, or NORMAL without either. Flags of 0 fail
  // because `normal` and `exclusive` are then equal, so a stored level is never 0, the value
  // makeChain takes as unset.
  if (exclusive != fullScreen || normal == exclusive) return DDERR_INVALIDPARAMS;
  std::lock_guard hold(drawState().mutex);
  level = flags;
  return DD_OK;
}

HRESULT Draw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD) {
  DrawState& state = drawState();
  std::lock_guard hold(state.mutex);
  if (!(level & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
  for (const kvtest::DDrawMode& mode : driver.modes) {
    if (mode.width == width && mode.height == height && mode.bitsPerPixel == bitsPerPixel) {
      state.mode = mode;
      // Happens even if the chosen mode equals the current one, so every successful call loses the
      // existing surfaces.
      ++state.generation;
      return DD_OK;
    }
  }
  return DDERR_INVALIDMODE;
}

HRESULT Draw::WaitForVerticalBlank(DWORD flags, HANDLE) {
  return flags == DDWAITVB_BLOCKBEGIN ? DD_OK : DDERR_UNSUPPORTED;
}

}  // namespace kvddraw

HRESULT DirectDrawCreate(GUID* driver, IUnknown** draw, IUnknown* outer) {
  if (draw == nullptr) return DDERR_INVALIDPARAMS;
  *draw = nullptr;
  if (driver != nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
  kvddraw::DrawState& state = kvddraw::drawState();
  // Covers both the reading of the driver settings and the object count that the constructor
  // raises.
  std::lock_guard hold(state.mutex);
  if (!state.driver.present) return DDERR_NODIRECTDRAWHW;
  auto* made = new (std::nothrow) kvddraw::Draw;
  if (made == nullptr) return DDERR_OUTOFMEMORY;
  *draw = static_cast<IDirectDraw2*>(made);
  return DD_OK;
}
