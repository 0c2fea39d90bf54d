// dc_test.cpp - device contexts over surfaces: GDI drawing reaches the surface's pixels on
// ReleaseDC (and the window for a primary), the surface is busy meanwhile, and the refusals.
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "tests/platform/ddraw/DDrawTest.h"

namespace {

using SurfaceDcs = DDrawTest;

// A red horizontal line from (1, 2) to (6, 2), one pixel wide.
void drawLine(HDC dc) {
  // The pen colour is a COLORREF, which holds red in its lowest byte, so 0x0000FF here is the same
  // red that the tests read back from 32-bit pixels as 0xFF0000.
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);
  const HGDIOBJ former = SelectObject(dc, pen);
  const POINT line[2] = {{1, 2}, {6, 2}};
  ASSERT_TRUE(Polyline(dc, line, 2));
  // The former pen goes back in first, because a GDI object must not be deleted while a context
  // still has it selected.
  SelectObject(dc, former);
  DeleteObject(pen);
}

TEST_F(SurfaceDcs, DrawingOnTheContextReachesThePixelsOnRelease) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* surface = nullptr;
  ASSERT_EQ(DD_OK, create(offScreen(8, 4), &surface));
  // Pixel (7, 3) lies off the line, so its value can survive only if the context starts from the
  // surface's own pixels and the release writes them back unharmed.
  poke(surface, 7, 3, 0x00ABCDEF);
  // Counted before GetDC, so that the comparison after ReleaseDC shows a context or bitmap left
  // behind by the pair.
  const kvtest::GdiObjectCounts gdiBefore = kvtest::gdiObjectCounts();
  HDC dc = 0;
  ASSERT_EQ(DD_OK, surface->GetDC(&dc));
  ASSERT_NE(0u, dc);
  drawLine(dc);
  ASSERT_EQ(DD_OK, surface->ReleaseDC(dc));
  EXPECT_EQ(0xFF0000u, peek(surface, 3, 2));
  // The pixel just above the line stays black, which holds the pen to one row.
  EXPECT_EQ(0u, peek(surface, 3, 1));
  EXPECT_EQ(0xABCDEFu, peek(surface, 7, 3)) << "what was there before stays";
  EXPECT_EQ(gdiBefore.contexts, kvtest::gdiObjectCounts().contexts);
  EXPECT_EQ(gdiBefore.bitmaps, kvtest::gdiObjectCounts().bitmaps);
  surface->Release();
}

TEST_F(SurfaceDcs, TheSurfaceIsBusyWhileTheContextIsOutAndOtherCasesAreRefused) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* surface = nullptr;
  IDirectDrawSurface2* other = nullptr;
  IDirectDrawSurface2* video = nullptr;
  ASSERT_EQ(DD_OK, create(offScreen(8, 4), &surface));
  ASSERT_EQ(DD_OK, create(offScreen(8, 4), &other));
  ASSERT_EQ(DD_OK, create(yuy2OffScreen(8, 4), &video));
  HDC dc = 0, second = 0;
  // From here until the matching ReleaseDC the surface is lent out: a second context, a lock and a
  // blit that merely reads from it are all refused.
  ASSERT_EQ(DD_OK, surface->GetDC(&dc));
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  EXPECT_EQ(DDERR_DCALREADYCREATED, surface->GetDC(&second));
  EXPECT_EQ(DDERR_SURFACEBUSY, surface->Lock(nullptr, &desc, 0, 0));
  EXPECT_EQ(DDERR_SURFACEBUSY, other->Blt(nullptr, surface, nullptr, 0, nullptr));
  // Neither a handle that was not given out nor the right handle on the wrong surface may end the
  // loan. The correct release below must still succeed after both refusals.
  EXPECT_EQ(DDERR_INVALIDPARAMS, surface->ReleaseDC(dc + 4));
  EXPECT_EQ(DDERR_INVALIDPARAMS, other->ReleaseDC(dc));
  ASSERT_EQ(DD_OK, surface->ReleaseDC(dc));
  EXPECT_EQ(DDERR_INVALIDPARAMS, surface->ReleaseDC(dc)) << "released once only";

  // Now the other way round: a lock keeps a context from being taken, and the refused GetDC leaves
  // the handle at 0.
  ASSERT_EQ(DD_OK, surface->Lock(nullptr, &desc, 0, 0));
  EXPECT_EQ(DDERR_SURFACEBUSY, surface->GetDC(&second));
  EXPECT_EQ(0u, second);
  ASSERT_EQ(DD_OK, surface->Unlock(nullptr));
  EXPECT_EQ(DDERR_CANTCREATEDC, video->GetDC(&second));
  // Losing the surfaces comes last, as from then on GetDC answers with the loss instead of the
  // conditions tested above.
  kvtest::loseDDrawSurfaces();
  EXPECT_EQ(DDERR_SURFACELOST, other->GetDC(&second));
  video->Release();
  other->Release();
  surface->Release();
}

TEST_F(SurfaceDcs, ReleasingAPrimarysContextPresentsIt16BitsIncluded) {
  ASSERT_NE(nullptr, makeDraw(DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
  // The mode is set before the primary is created, since a mode change would lose an existing
  // primary. It needs the exclusive level passed to makeDraw.
  ASSERT_EQ(DD_OK, draw->SetDisplayMode(640, 480, 16, 0, 0));
  IDirectDrawSurface2* primary = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  const HWND window = makeWindow(8, 4);
  clipTo(primary, window);
  HDC dc = 0;
  ASSERT_EQ(DD_OK, primary->GetDC(&dc));
  drawLine(dc);
  ASSERT_EQ(DD_OK, primary->ReleaseDC(dc));
  // Nothing but ReleaseDC follows the drawing, so the line can be in the window only if the
  // release presented it. The pixels come back as 32-bit values, row by row: (3, 2) in a window 8
  // wide is index 2 * 8 + 3 = 19.
  const std::vector<uint32_t> shown = kvtest::windowPixels(window, nullptr, nullptr);
  ASSERT_EQ(32u, shown.size());
  EXPECT_EQ(0xFF0000u, shown[2 * 8 + 3]);
  EXPECT_EQ(0u, shown[1 * 8 + 3]);
  primary->Release();
}

TEST_F(SurfaceDcs, ASurfaceDeletedWithItsContextOutFreesTheContext) {
  ASSERT_NE(nullptr, makeDraw());
  // Taken before the surface exists, so the counts must return to this level once its last
  // reference is gone, although ReleaseDC is never called.
  const kvtest::GdiObjectCounts gdiBefore = kvtest::gdiObjectCounts();
  IDirectDrawSurface2* surface = nullptr;
  ASSERT_EQ(DD_OK, create(offScreen(8, 4), &surface));
  HDC dc = 0;
  ASSERT_EQ(DD_OK, surface->GetDC(&dc));
  surface->Release();
  EXPECT_EQ(gdiBefore.contexts, kvtest::gdiObjectCounts().contexts);
  EXPECT_EQ(gdiBefore.bitmaps, kvtest::gdiObjectCounts().bitmaps);
}

}  // namespace
