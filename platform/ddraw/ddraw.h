// ddraw.h - the display driver interface: a draw object, surfaces (primary with a flip chain,
// off-screen, overlay), clippers, and their description records.
//
// The driver is simulated over memory: a surface is a block of pixels in process memory, the
// display is the primary surface of the current mode's size, and the part of the primary under a
// clipper's window is copied into that window's in-memory client pixels (platform/gdi) whenever
// the primary changes (Blt onto it, Flip, Unlock, ReleaseDC). Shown overlays are composed into
// that copy over their destination rectangle, where the primary holds the destination colour
// key (everywhere in the rectangle without DDOVER_KEYDEST); the window is presented again when
// a shown overlay changes (Unlock, Flip, ReleaseDC, UpdateOverlay, SetOverlayPosition). What the
// driver supports (present at all, capability words, FourCC codes, display modes) is chosen by
// tests through test_hooks.h.
//
// Records keep their Windows layout except that the one address field (lpSurface) is
// pointer-sized: DDSURFACEDESC is 108 bytes with a 32-bit address, 112 here.
//
// Thread safety: any thread; every call is serialised by the layer's lock. Reference counts are
// atomic.
#pragma once

#include "platform/com/base/unknown.h"
#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

#pragma pack(push, 4)
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  void* lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

// Driver capabilities: the words this layer reports are named, the rest of the record stays 0.
struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwUnreported1[14];
  DWORD dwNumFourCCCodes;
  DWORD dwAlignBoundarySrc;
  DWORD dwAlignSizeSrc;
  DWORD dwAlignBoundaryDest;
  DWORD dwAlignSizeDest;
  DWORD dwAlignStrideAlign;
  DWORD dwRops[8];
  DDSCAPS ddsCaps;
  DWORD dwMinOverlayStretch;
  DWORD dwMaxOverlayStretch;
  DWORD dwUnreported2[55];
};

// Blit effects: only the fill colour is read.
struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwUnread[18];
  DWORD dwFillColor;
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};

// Overlay effects: not read.
struct DDOVERLAYFX {
  DWORD dwSize;
  DWORD dwUnread[13];
};
#pragma pack(pop)

static_assert(sizeof(DDCOLORKEY) == 8);
static_assert(sizeof(DDPIXELFORMAT) == 32);
static_assert(sizeof(DDSURFACEDESC) == 108 + sizeof(void*) - 4);
static_assert(sizeof(DDCAPS) == 364);
static_assert(sizeof(DDBLTFX) == 100);

using LPDDSURFACEDESC = DDSURFACEDESC*;
using LPDDCOLORKEY = DDCOLORKEY*;
using LPDDBLTFX = DDBLTFX*;

inline constexpr DWORD kvMakeFourCC(char a, char b, char c, char d) {
  return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}

// Result codes.
inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDENUMRET_CANCEL = 0;
inline constexpr HRESULT DDENUMRET_OK = 1;
inline constexpr HRESULT kvMakeDDResult(DWORD code) { return kvcom::hresult(0x88760000u | code); }
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_UNSUPPORTED = kvcom::hresult(0x80004001);
inline constexpr HRESULT DDERR_INVALIDMODE = kvMakeDDResult(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = kvMakeDDResult(130);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = kvMakeDDResult(145);
inline constexpr HRESULT DDERR_INVALIDRECT = kvMakeDDResult(150);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = kvMakeDDResult(212);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = kvMakeDDResult(225);
inline constexpr HRESULT DDERR_NOOVERLAYHW = kvMakeDDResult(260);
inline constexpr HRESULT DDERR_NOTFOUND = kvMakeDDResult(255);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = kvMakeDDResult(564);
inline constexpr HRESULT DDERR_SURFACEBUSY = kvMakeDDResult(430);
inline constexpr HRESULT DDERR_SURFACELOST = kvMakeDDResult(450);
inline constexpr HRESULT DDERR_NOTLOCKED = kvMakeDDResult(584);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = kvMakeDDResult(582);
inline constexpr HRESULT DDERR_WASSTILLDRAWING = kvMakeDDResult(540);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = kvMakeDDResult(561);
inline constexpr HRESULT DDERR_CANTCREATEDC = kvMakeDDResult(581);
inline constexpr HRESULT DDERR_DCALREADYCREATED = kvMakeDDResult(620);

// Surface description flags.
inline constexpr DWORD DDSD_CAPS = 0x1;
inline constexpr DWORD DDSD_HEIGHT = 0x2;
inline constexpr DWORD DDSD_WIDTH = 0x4;
inline constexpr DWORD DDSD_PITCH = 0x8;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
inline constexpr DWORD DDSD_LPSURFACE = 0x800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x40000;

// Pixel format flags.
inline constexpr DWORD DDPF_FOURCC = 0x4;
inline constexpr DWORD DDPF_RGB = 0x40;

// Surface caps.
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x8;
inline constexpr DWORD DDSCAPS_FLIP = 0x10;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr DWORD DDSCAPS_OVERLAY = 0x80;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr DWORD DDSCAPS_VISIBLE = 0x8000;

// Driver caps (DDCAPS::dwCaps).
inline constexpr DWORD DDCAPS_ALIGNSIZEDEST = 0x4;
inline constexpr DWORD DDCAPS_ALIGNSIZESRC = 0x10;
inline constexpr DWORD DDCAPS_BLT = 0x40;
inline constexpr DWORD DDCAPS_BLTFOURCC = 0x100;
inline constexpr DWORD DDCAPS_BLTSTRETCH = 0x200;
inline constexpr DWORD DDCAPS_OVERLAY = 0x800;
inline constexpr DWORD DDCAPS_OVERLAYFOURCC = 0x2000;
inline constexpr DWORD DDCAPS_OVERLAYSTRETCH = 0x4000;
inline constexpr DWORD DDCAPS_COLORKEY = 0x400000;

// Cooperative levels.
inline constexpr DWORD DDSCL_FULLSCREEN = 0x1;
inline constexpr DWORD DDSCL_NORMAL = 0x8;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

// Blt, Flip, Lock, WaitForVerticalBlank, colour key and overlay flags.
inline constexpr DWORD DDBLT_COLORFILL = 0x400;
inline constexpr DWORD DDBLT_WAIT = 0x1000000;
inline constexpr DWORD DDFLIP_WAIT = 0x1;
inline constexpr DWORD DDLOCK_WAIT = 0x1;
inline constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x1;
inline constexpr DWORD DDCKEY_DESTOVERLAY = 0x4;
inline constexpr DWORD DDCKEY_SRCOVERLAY = 0x10;
inline constexpr DWORD DDOVER_HIDE = 0x200;
inline constexpr DWORD DDOVER_KEYDEST = 0x400;
inline constexpr DWORD DDOVER_SHOW = 0x4000;

inline constexpr IID IID_IDirectDraw = kvcom::guidOf("{6C14DB80-A733-11CE-A521-0020AF0BE560}");
inline constexpr IID IID_IDirectDraw2 = kvcom::guidOf("{B3A6F3E0-2B43-11CF-A2DE-00AA00B93356}");
inline constexpr IID IID_IDirectDrawSurface = kvcom::guidOf("{6C14DB81-A733-11CE-A521-0020AF0BE560}");
inline constexpr IID IID_IDirectDrawSurface2 = kvcom::guidOf("{57805885-6EEC-11CF-9441-A82303C10E27}");
inline constexpr IID IID_IDirectDrawClipper = kvcom::guidOf("{6C14DB85-A733-11CE-A521-0020AF0BE560}");

struct IDirectDrawSurface2;
using LPDIRECTDRAWSURFACE2 = IDirectDrawSurface2*;

// Reports one display mode; DDENUMRET_CANCEL stops the enumeration.
using LPDDENUMMODESCALLBACK = HRESULT (*)(LPDDSURFACEDESC mode, void* context);
// Reports one attached surface, which the callee owns (one reference); DDENUMRET_CANCEL stops.
using LPDDENUMSURFACESCALLBACK = HRESULT (*)(IUnknown* surface, LPDDSURFACEDESC desc, void* context);

// Ties a surface's presentation to a window's client area. Answers IID_IUnknown and
// IID_IDirectDrawClipper.
struct IDirectDrawClipper : IUnknown {
  // DDERR_INVALIDPARAMS for flags other than 0 or a window that does not exist (0 detaches).
  virtual HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND hwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHWnd(HWND* hwnd) = 0;
};
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

// A block of pixels. A surface made by CreateSurface answers IID_IUnknown, IID_IDirectDrawSurface
// and IID_IDirectDrawSurface2 (one object); a flip chain's buffers live while any of them does.
struct IDirectDrawSurface2 : IUnknown {
  // The pixels of `rect` (null: the whole surface) in desc->lpSurface, desc->lPitch bytes a row.
  // DDERR_SURFACEBUSY while already locked, DDERR_INVALIDRECT outside the surface,
  // DDERR_SURFACELOST while lost.
  virtual HRESULT STDMETHODCALLTYPE Lock(RECT* rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
  // DDERR_NOTLOCKED when not locked. Unlocking the front buffer presents it (an overlay's only when
  // its pixels differ from those last shown).
  virtual HRESULT STDMETHODCALLTYPE Unlock(void* pointer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
  // The next surface of the flip chain whose caps include caps->dwCaps, with a reference added;
  // DDERR_NOTFOUND when there is none.
  virtual HRESULT STDMETHODCALLTYPE GetAttachedSurface(DDSCAPS* caps, LPDIRECTDRAWSURFACE2* attached) = 0;
  // Reports the surface attached to this one (the next of a flip chain), if any.
  virtual HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(void* context, LPDDENUMSURFACESCALLBACK callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
  // Copies `sourceRect` of `source` (null rectangles: whole surfaces) onto `destRect`,
  // stretching by nearest pixel: between surfaces of one pixel format, or from YUY2 onto RGB
  // (the integer BT.601 conversion of studio-range samples); other pairs
  // DDERR_INVALIDPIXELFORMAT. With DDBLT_COLORFILL
  // fills `destRect` with fx->dwFillColor instead. On a primary with a clipper on a window only
  // the part of `destRect` inside both the primary and the window's client area (in screen
  // coordinates) is drawn, as the whole blit would draw it; without one a `destRect` leaving the
  // surface is DDERR_INVALIDRECT. Presents a primary destination.
  virtual HRESULT STDMETHODCALLTYPE Blt(RECT* destRect, LPDIRECTDRAWSURFACE2 source, RECT* sourceRect, DWORD flags,
                                        LPDDBLTFX fx) = 0;
  // Rotates the flip chain's buffers one step (the front shows the first back buffer's pixels)
  // and presents the front. DDERR_NOTFLIPPABLE for a surface not in a flip chain.
  virtual HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE2 target, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsLost() = 0;
  // Makes a lost surface usable again (a primary at the current mode's size, all 0);
  // DDERR_SURFACEBUSY while a buffer of it is locked.
  virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
  // Only DDCKEY_DESTOVERLAY and DDCKEY_SRCOVERLAY keys are kept; others DDERR_UNSUPPORTED.
  virtual HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  // Shows or hides an overlay surface over `dest` (a primary: DDERR_INVALIDPARAMS for another).
  // DDERR_NOOVERLAYHW for a surface that is not an overlay.
  virtual HRESULT STDMETHODCALLTYPE UpdateOverlay(RECT* sourceRect, LPDIRECTDRAWSURFACE2 dest, RECT* destRect,
                                                  DWORD flags, DDOVERLAYFX* fx) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) = 0;
  // A memory context of platform/gdi holding a copy of the surface's pixels; the surface counts
  // as locked until ReleaseDC, which copies what was drawn back (and presents as Unlock does).
  // DDERR_DCALREADYCREATED while a context is out, DDERR_SURFACEBUSY while locked,
  // DDERR_SURFACELOST while lost, DDERR_CANTCREATEDC for a YUY2 surface or when GDI refuses.
  virtual HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) = 0;
  // DDERR_INVALIDPARAMS for a context other than the one GetDC gave.
  virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) = 0;
};

// The display driver. IID_IUnknown, IID_IDirectDraw and IID_IDirectDraw2 name one object.
struct IDirectDraw2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
  // Makes a primary (optionally with DDSCAPS_FLIP | DDSCAPS_COMPLEX and back buffers), an
  // off-screen or an overlay surface. DDERR_NOCOOPERATIVELEVELSET before SetCooperativeLevel,
  // DDERR_PRIMARYSURFACEALREADYEXISTS for a second primary, DDERR_INVALIDPIXELFORMAT for a
  // format the driver lacks, DDERR_NOOVERLAYHW for an overlay without overlay support.
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, IUnknown** surface, IUnknown* outer) = 0;
  // Reports each mode of the driver's list (those matching `filter`'s width, height and bit
  // count where it sets them).
  virtual HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, void* context,
                                                     LPDDENUMMODESCALLBACK callback) = 0;
  // `caps` gets the driver's capabilities, `emulation` (may be null) all zero.
  virtual HRESULT STDMETHODCALLTYPE GetCaps(DDCAPS* caps, DDCAPS* emulation) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC desc) = 0;
  // The driver's FourCC codes: *count gets their number, `codes` (may be null) up to *count.
  virtual HRESULT STDMETHODCALLTYPE GetFourCCCodes(DWORD* count, DWORD* codes) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
  // A mode of the driver's list; DDERR_NOEXCLUSIVEMODE without DDSCL_EXCLUSIVE, DDERR_INVALIDMODE
  // for a mode not listed. Loses every surface made before.
  virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                                   DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
};
using LPDIRECTDRAW2 = IDirectDraw2*;

// The draw object of the display driver (`driver` must be null), as IID_IDirectDraw.
// DDERR_NODIRECTDRAWHW when the driver is absent, DDERR_INVALIDPARAMS for another driver.
HRESULT DirectDrawCreate(GUID* driver, IUnknown** draw, IUnknown* outer);
