// JDisplay.h - the display control's presentation core: presentation mode, DirectDraw objects,
// picture surface, source and destination rectangles, screen clipping, overlay placement and
// full-screen states.
//
// Presentation modes: 1 GDI, 2 DirectDraw RGB, 3 DirectDraw YUY2, 4 overlay RGB, 5 overlay
// YUY2; 0 asks for an automatic choice and is never stored. Full-screen states: 0 windowed, 1 on
// a window that covers the screen, 2 on the screen (exclusive, display mode changed).
// DirectDraw objects exist exactly while the mode is 2 to 5. Every DirectDraw failure inside an
// operation arrives as JDDException and is absorbed by a fallback; the operations return the mode
// or state in force, and the result code of the last failure that changed the mode or state is
// kept (GetLastDDError).
//
// Picture surfaces are the picture width rounded up to a multiple of 64 pixels wide. The source
// rectangle is stored with right and bottom one less than given.
//
// Thread safety: none of its own. The owner calls the mode and full-screen operations with the
// rendering thread stopped, and the others on the host's thread under the widget lock
// (JKorvaWidget.h); the polling thread calls UpdatePlacement and ShowOverlay without it.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvactivexctrl/pictor/internal/presentation/BitmapInfo32.h"
#include "kvactivexctrl/pictor/internal/presentation/DDObjects.h"
#include "kvactivexctrl/pictor/internal/presentation/DisplayModes.h"
#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

class JDisplay {
 public:
  // Mode 1, state 0, no DirectDraw objects, scale 1.0, the screen size from the system metrics,
  // then the capability probe.
  explicit JDisplay(HWND window);
  ~JDisplay();
  JDisplay(const JDisplay&) = delete;
  JDisplay& operator=(const JDisplay&) = delete;

  // Deletes back buffer, picture surface, clipper, primary surface and draw object, in this order.
  void ReleaseDirectDraw();

  int GetVideoMode() const { return m_mode; }
  int GetFullScreenState() const { return m_fullScreen; }
  int GetFlip() const { return m_flip; }
  HWND GetWindow() const { return m_window; }
  // The system metrics in GDI mode, else the stored screen size.
  int GetScreenWidth() const;
  int GetScreenHeight() const;
  // The probed minimum and maximum overlay stretch factors (logged at level 3).
  void GetOverlayStretch(DWORD* minimum, DWORD* maximum) const;
  // 0 and 1 always; 2 blit; 3 blit and YUY2; 4 overlay, colour key and overlay stretch; 5 those
  // of 4 and YUY2 (all with DirectDraw); any other value no.
  bool IsModeSupported(int mode) const;
  // Whether the objects `mode` needs exist (0: yes).
  bool IsModeReady(int mode) const;
  // Row length in pixels of the picture memory: surface pitch / 4 in modes 2 and 4, / 2 in modes
  // 3 and 5, the rounded picture width in GDI mode.
  int GetPicturePitch();
  // Fills every surface attached to the primary with the colour key; failures are dropped.
  void clearBackBuffers();

  // Changes the presentation mode (0: automatic) with the fallbacks from one mode to the next;
  // returns the mode in force.
  int SetVideoMode(int wanted);
  // Stores the decoded picture size and rebuilds the picture surface; 1, or 0 when the former
  // size had to be put back.
  int SetPictureSize(int width, int height);

  // The output window; in a windowed DirectDraw mode the clipper follows it.
  void SetWindow(HWND window);
  void SetSourceRect(LONG left, LONG top, LONG right, LONG bottom);
  // Stores the destination (client coordinates) and returns UpdatePlacement.
  int SetDestRect(LONG left, LONG top, LONG right, LONG bottom);
  // Clips the destination to the screen when it moved; 1 when a re-layout is needed.
  int UpdatePlacement();
  // Clips the rectangles to the screen for the destination (left, top, right, bottom) in screen
  // coordinates; hides an overlay that lies wholly off the screen.
  void ApplyPlacement(LONG left, LONG top, LONG right, LONG bottom);

  // Stores the overlay colour key (0x00RRGGBB) and, windowed in an overlay mode, applies it.
  void SetColorKey(DWORD colour);
  // Shows the overlay at the visible rectangles; failures leave the hidden flag as it is.
  void ShowOverlay();
  void HideOverlay();

  // Copies the picture surface into / from a packed buffer (32-bit pixels in modes 2 and 4,
  // 16-bit in 3 and 5); null does nothing; failures are dropped.
  void ReadPicture(void* buffer);
  void WritePicture(const void* buffer);
  // Fills the picture surface with `colour` (0x00BBGGRR), converted to YUY2 in modes 3 and 5.
  void FillPicture(DWORD colour);
  // Paints a 32-bit picture from the source to the destination rectangle of the window (GDI).
  void PaintPicture(const void* pixels);
  // Stretches the bitmap's (0, 0, width, height) over the whole client area.
  void PaintBitmap(HBITMAP bitmap, int width, int height);

  // The current display mode word through a temporary draw object; -1 without DirectDraw.
  void GetCurrentDisplayMode(int32_t* mode);
  // Rebuilds the display-mode list; without DirectDraw the list stays as it is.
  void EnumDisplayModes();
  JModeList& displayModes() { return m_modes; }

  // Enters full screen on `window` (state 1 or 2); returns the state in force. Already in full
  // screen: nothing changes.
  int FullScreenOn(HWND window, int state, int flip, int width, int height, int refreshRate);
  void FullScreenOff();

  // Geometry as stored, for the painting code and tests.
  const RECT& sourceRect() const { return m_sourceRect; }
  const RECT& destRect() const { return m_destRect; }
  const RECT& visibleSourceRect() const { return m_visibleSource; }
  const RECT& visibleDestRect() const { return m_visibleDest; }
  const RECT& visibleScreenRect() const { return m_visibleScreen; }
  double scaleX() const { return m_scaleX; }
  double scaleY() const { return m_scaleY; }
  LONG clipX() const { return m_clipX; }
  LONG clipY() const { return m_clipY; }
  bool overlayHidden() const { return m_overlayHidden; }
  DWORD colorKey() const { return m_colorKey; }
  int pictureWidth() const { return m_pictureWidth; }
  int pictureHeight() const { return m_pictureHeight; }
  HRESULT GetLastDDError() const { return m_lastDDError; }
  bool hasDirectDraw() const { return m_hasDirectDraw; }

 protected:
  // Fills the capability fields; without DirectDraw nothing is set.
  void probeCapabilities();
  // The destination rectangle in screen coordinates.
  RECT screenDestRect() const;

  JModeList m_modes;
  BitmapInfo32 m_gdiPicture;
  JDraw2* m_draw = nullptr;
  JClipper* m_clipper = nullptr;
  JPrimarySurface2* m_primary = nullptr;
  JOffScreenSurface2* m_picture = nullptr;
  JSurface2* m_backBuffer = nullptr;
  bool m_pictureOwnsBackBuffer = false;  // the back buffer is the overlay's, not the primary's
  int m_mode = 1;
  int m_fullScreen = 0;
  bool m_hasDirectDraw = false;
  bool m_hasYuy2 = false;
  bool m_hasOverlay = false;
  bool m_hasBlit = false;
  bool m_hasOverlayStretch = false;
  bool m_hasColorKey = false;
  DWORD m_alignSizeSrc = 0;
  DWORD m_alignSizeDest = 0;
  DWORD m_minOverlayStretch = 0;
  DWORD m_maxOverlayStretch = 0;
  DWORD m_fourCCs[100] = {};
  DWORD m_fourCCCount = 0;
  int m_yuy2Index = -1;
  int m_flip = 0;
  bool m_overlayHidden = false;
  DWORD m_colorKey = 0;
  std::atomic<HWND> m_window;  // read by the rendering thread while it waits for a window
  RECT m_sourceRect{};
  RECT m_destRect{};
  RECT m_visibleSource{};
  RECT m_visibleDest{};
  RECT m_visibleScreen{};
  int m_pictureWidth = 0;
  int m_pictureHeight = 0;
  int m_screenWidth = 0;
  int m_screenHeight = 0;
  LONG m_clipX = 0;
  LONG m_clipY = 0;
  double m_scaleX = 1.0;
  double m_scaleY = 1.0;
  HRESULT m_lastDDError = 0;

 private:
  void recomputeScales();
  void recomputeVisibleScreen();
  void applyOverlayKey(DWORD key);
  // The picture surface description for `mode` at the rounded picture size; RGB modes state
  // 32-bit RGB when `explicitRgb`, else keep the display's format.
  JSurfaceDesc pictureDesc(int mode, DWORD backBuffers, bool explicitRgb) const;
  // Builds the picture surface; with back buffers (overlays) the back buffer holder is attached.
  void buildPicture(int mode, DWORD backBuffers, bool explicitRgb);
  void deletePicture();
  // The picture of a mode being chosen, with the overlay key applied.
  void buildModePicture(int target);
  // Draw object, primary (and clipper while windowed) when coming from GDI.
  void createDirectDraw(int target);
  void createWindowedObjects(HWND window);
  // Moves the window over the whole screen.
  void coverScreen();
  // An overlay with 2, then 1 back buffers; false when neither can be made.
  bool buildFlippingOverlay();
  // Windowed primary, clipper and picture on `window`; false when that fails.
  bool rebuildWindowed(HWND window);
  // The two full-screen entries; each returns the flip flag in force.
  int fullScreenOnWindow(HWND window, int flip);
  int fullScreenOnScreen(HWND window, int flip, int width, int height, int refreshRate);
};
