// DrawState.h - the simulated display driver's state: the driver settings, the display mode,
// the live-object counts, and the object classes behind the interfaces.
//
// Thread safety: the members of DrawState are guarded by its mutex, which every interface call
// takes; objects are touched only with it held. Reference counts are atomic and taken without it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/test_hooks.h"
#include "platform/gdi/PaintInPlace.h"

namespace kvddraw {

struct Chain;

struct DrawState {
  std::mutex mutex;
  kvtest::DDrawDriver driver;
  kvtest::DDrawMode mode = driver.desktop;
  unsigned generation = 0;  // surfaces made in an older generation are lost
  size_t draws = 0;
  size_t surfaces = 0;
  size_t clippers = 0;
  std::vector<Chain*> overlays;  // every overlay chain alive
};

DrawState& drawState();

// The pixel format of `bitsPerPixel`-bit RGB (16 or 32).
DDPIXELFORMAT rgbFormat(DWORD bitsPerPixel);

class Clipper final : public IDirectDrawClipper {
 public:
  Clipper();
  ~Clipper();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND hwnd) override;
  HRESULT STDMETHODCALLTYPE GetHWnd(HWND* hwnd) override;
  HWND window() const { return clipWindow; }  // REQUIRES: drawState().mutex held

 private:
  std::atomic<ULONG> references{1};
  HWND clipWindow = 0;
};

class Draw;

class Surface final : public IDirectDrawSurface2 {
 public:
  Surface(Chain* chain, size_t index, DWORD caps);
  ~Surface();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Lock(RECT* rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT STDMETHODCALLTYPE Unlock(void* pointer) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC desc) override;
  HRESULT STDMETHODCALLTYPE GetAttachedSurface(DDSCAPS* caps, LPDIRECTDRAWSURFACE2* attached) override;
  HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(void* context, LPDDENUMSURFACESCALLBACK callback) override;
  HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
  HRESULT STDMETHODCALLTYPE Blt(RECT* destRect, LPDIRECTDRAWSURFACE2 source, RECT* sourceRect, DWORD flags,
                                LPDDBLTFX fx) override;
  HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE2 target, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE IsLost() override;
  HRESULT STDMETHODCALLTYPE Restore() override;
  HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
  HRESULT STDMETHODCALLTYPE UpdateOverlay(RECT* sourceRect, LPDIRECTDRAWSURFACE2 dest, RECT* destRect, DWORD flags,
                                          DDOVERLAYFX* fx) override;
  HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) override;
  HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override;

  Chain& chain() { return *ownerChain; }
  const Chain& chain() const { return *ownerChain; }
  // REQUIRES: drawState().mutex held.
  void GetSurfaceDescLocked(LPDDSURFACEDESC desc) const;
  std::vector<uint8_t> pixels;  // pitch x height bytes
  bool locked = false;          // also while a device context is out
  HDC dc = 0;                   // the memory context of GetDC, 0 when none is out
  HBITMAP dcBitmap = 0;
  HGDIOBJ dcFormer = 0;  // the bitmap the context held before
  DWORD caps;

 private:
  Chain* ownerChain;
  size_t index;
};

// The buffers of one CreateSurface: one, or a flip chain whose first buffer is the front.
struct Chain {
  std::atomic<ULONG> references{1};
  Draw* owner = nullptr;  // holds a reference
  bool primary = false;
  DWORD width = 0;
  DWORD height = 0;
  LONG pitch = 0;
  DDPIXELFORMAT format{};
  unsigned generation = 0;
  Clipper* clipper = nullptr;  // holds a reference
  DDCOLORKEY destOverlayKey{};
  DDCOLORKEY srcOverlayKey{};
  bool overlayShown = false;
  Chain* overlayOnto = nullptr;  // the primary shown on; cleared when that chain goes
  RECT overlaySource{};
  RECT overlayDest{};
  bool overlayKeyed = false;  // shown only where the primary holds the key
  DDCOLORKEY overlayKey{};
  std::vector<std::unique_ptr<Surface>> buffers;
  std::vector<uint8_t> shownPixels;  // an overlay's front pixels as last composed into a window
  // A primary's front pixels of `area` (screen) that a blit drew only into the window: they are
  // the window's pixels from screen `origin`, lent as the blit left them (top bytes 0).
  struct WindowHeld {
    RECT area;
    POINT origin;
    kvgdi::LentPixels window;
  };
  std::optional<WindowHeld> heldInWindow;
  // A primary's front area that a colour fill left holding `solidValue` (as colour keys read
  // pixels) and nothing has written since; empty when none is known.
  RECT solidArea{};
  DWORD solidValue = 0;
  ~Chain();
};

// Writes a primary's window-held pixels back into its front: every read or write of the front's
// pixels in place comes after it.
// REQUIRES: drawState().mutex held.
void settle(Chain& chain);

// Called before the front's pixels of `area` (surface coordinates) may be written: settles the
// front, or drops the pixels held in its window when `overwritten` (every pixel of `area` is
// about to be written) and `area` covers them, and forgets a colour fill that `area` meets.
// REQUIRES: drawState().mutex held.
void frontWritten(Chain& chain, const RECT& area, bool overwritten);

// Copies the front buffer of a primary chain into its clipper's window, with the shown overlays
// composed over it; for a shown overlay chain, presents the primary it is shown on.
// REQUIRES: drawState().mutex held.
void present(Chain& chain);

// Whether an overlay is shown on `primary`.
// REQUIRES: drawState().mutex held.
bool overlaid(const Chain& primary);

// Presents a 32-bit primary as a same-format blit of `source` (rectangle `from`) onto `onto` would
// leave it, drawing the blit's pixels straight into the window: true when they are then held
// there (heldInWindow) and not written into the front; false when the caller still writes them
// (a source pixel's top byte is set, or there was no window to draw into), the window being
// presented already if there was one.
// REQUIRES: drawState().mutex held; no overlay shown on `primary`; no pixels held in its window;
// `onto` meets the primary's window; the blit's rectangles are valid.
bool presentBlit(Chain& primary, const Surface& source, const RECT& from, const RECT& onto);

// Whether the window would show anything new if the front buffer of `chain` were presented: false
// only for an overlay whose front pixels equal those its last present showed.
// REQUIRES: drawState().mutex held.
bool frontChanged(const Chain& chain);

// Deletes the memory context of a surface's GetDC, if one is out, without copying it back.
// REQUIRES: drawState().mutex held.
void dropDc(Surface& surface);

class Draw final : public IDirectDraw2 {
 public:
  Draw();
  ~Draw();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, IUnknown** surface, IUnknown* outer) override;
  HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, void* context,
                                             LPDDENUMMODESCALLBACK callback) override;
  HRESULT STDMETHODCALLTYPE GetCaps(DDCAPS* caps, DDCAPS* emulation) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC desc) override;
  HRESULT STDMETHODCALLTYPE GetFourCCCodes(DWORD* count, DWORD* codes) override;
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                           DWORD flags) override;
  HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override;

  bool hasPrimary = false;  // REQUIRES: drawState().mutex held for both

 private:
  HRESULT makeChain(const DDSURFACEDESC& desc, Chain** made);
  std::atomic<ULONG> references{1};
  kvtest::DDrawDriver driver;  // as when made
  DWORD level = 0;
};

}  // namespace kvddraw
