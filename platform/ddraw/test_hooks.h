// test_hooks.h - seams for tests of code that draws through the display driver: what the
// simulated driver supports, and events a real display would cause.
//
// Product code never includes this header.
#pragma once

#include <vector>

#include "platform/ddraw/ddraw.h"

namespace kvtest {

struct DDrawMode {
  DWORD width;
  DWORD height;
  DWORD bitsPerPixel;  // 16 (5-6-5 RGB) or 32 (8-8-8 RGB)
  DWORD caps;          // the mode's DDSCAPS word as enumerated (DDSCAPS_OVERLAY: overlays in this mode)
};

struct DDrawDriver {
  bool present = true;  // false: DirectDrawCreate fails
  DWORD caps =
      DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_OVERLAY | DDCAPS_OVERLAYFOURCC | DDCAPS_OVERLAYSTRETCH | DDCAPS_COLORKEY;
  std::vector<DWORD> fourCCs{kvMakeFourCC('Y', 'U', 'Y', '2')};
  std::vector<DDrawMode> modes{{640, 480, 16, DDSCAPS_OVERLAY},
                               {800, 600, 16, DDSCAPS_OVERLAY},
                               {800, 600, 32, 0},
                               {1024, 768, 32, DDSCAPS_OVERLAY}};
  // The mode before any SetDisplayMode; on a real display (platform/user/screen.h) the process's
  // first driver has the display's size here, and that mode among `modes`.
  DDrawMode desktop{1024, 768, 32, DDSCAPS_OVERLAY};
  DWORD alignSizeSrc = 0;
  DWORD alignSizeDest = 0;
  DWORD minOverlayStretch = 1000;
  DWORD maxOverlayStretch = 20000;
  int stillDrawingLocks = 0;  // Lock calls answered DDERR_WASSTILLDRAWING before the next succeeds
};

// Replaces the driver and restores its desktop mode; surfaces and draw objects made before keep
// working with the old capabilities.
void setDDrawDriver(const DDrawDriver& driver);

// Every surface made so far is lost (as when another program takes the display).
void loseDDrawSurfaces();

// Where an overlay surface shows: `shown` false when hidden or never updated.
struct DDrawOverlay {
  bool shown;
  RECT dest;
  DDCOLORKEY destKey;  // the destination's DDCKEY_DESTOVERLAY key, or the overlay's own
};
DDrawOverlay ddrawOverlayOf(IDirectDrawSurface2* overlay);

// Draw objects, surfaces (one per buffer) and clippers alive.
struct DDrawObjectCounts {
  size_t draws;
  size_t surfaces;
  size_t clippers;
};
DDrawObjectCounts ddrawObjectCounts();

}  // namespace kvtest
