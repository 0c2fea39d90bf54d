// surface_test.cpp - surfaces: locking, flip chains and their attachments, blits presented into a
// window, colour keys and overlays.
#include <set>

#include "tests/platform/ddraw/DDrawTest.h"

namespace {

using Surfaces = DDrawTest;

// Describes a primary with the given number of back buffers, so 2 makes a chain of three surfaces.
// No width or height is flagged, as a primary takes its size from the display mode. The flip and
// complex bits have to go together.
DDSURFACEDESC flipPrimary(DWORD backBuffers) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = backBuffers;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  return desc;
}

TEST_F(Surfaces, LockGivesTheRectanglesPixelsAndRefusesASecondLock) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* surface = nullptr;
  ASSERT_EQ(DD_OK, create(offScreen(7, 5), &surface));
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // Right and bottom are exclusive: this is the 2 x 2 area from (2, 3) to (3, 4), touching the
  // bottom edge of the 7 x 5 surface.
  RECT rect{2, 3, 4, 5};
  ASSERT_EQ(DD_OK, surface->Lock(&rect, &desc, 0, 0));
  // Pitch and width describe the whole surface even when a part is locked: 7 pixels of 4 bytes
  // make 28. Only lpSurface moves, to the rectangle's first pixel, so the value written through it
  // is later found at (2, 3).
  EXPECT_EQ(28, desc.lPitch);
  EXPECT_EQ(7u, desc.dwWidth);
  static_cast<uint32_t*>(desc.lpSurface)[0] = 0xABCDEF;
  EXPECT_EQ(DDERR_SURFACEBUSY, surface->Lock(nullptr, &desc, 0, 0));
  ASSERT_EQ(DD_OK, surface->Unlock(nullptr));
  EXPECT_EQ(DDERR_NOTLOCKED, surface->Unlock(nullptr));
  EXPECT_EQ(0xABCDEFu, peek(surface, 2, 3));

  // Its right edge of 8 passes the surface's width of 7. The surface is unlocked by now, so the
  // rectangle is the sole reason for the refusal.
  RECT outside{5, 0, 8, 1};
  EXPECT_EQ(DDERR_INVALIDRECT, surface->Lock(&outside, &desc, 0, 0));
  kvtest::DDrawDriver busy;
  // The next two locks find the driver still drawing, and without DDLOCK_WAIT they report it at
  // once. Neither leaves the surface locked, so the third succeeds.
  busy.stillDrawingLocks = 2;
  kvtest::setDDrawDriver(busy);
  EXPECT_EQ(DDERR_WASSTILLDRAWING, surface->Lock(nullptr, &desc, 0, 0));
  EXPECT_EQ(DDERR_WASSTILLDRAWING, surface->Lock(nullptr, &desc, 0, 0));
  EXPECT_EQ(DD_OK, surface->Lock(nullptr, &desc, 0, 0));
  EXPECT_EQ(DD_OK, surface->Unlock(nullptr));
  surface->Release();
}

// State shared by all the nested calls of one walk. The pointers are kept for comparison and hold
// no references; calls also counts the visit that finds the first surface again.
struct Visit {
  std::set<IUnknown*> seen;
  IUnknown* first = nullptr;
  int calls = 0;
};

// Follows the chain as a circular walk that stops at the first surface seen.
HRESULT walk(IUnknown* surface, LPDDSURFACEDESC, void* context) {
  auto* visit = static_cast<Visit*>(context);
  ++visit->calls;
  // Decided before first is filled in, otherwise the very first visit would take itself for the
  // end of the circle.
  const bool again = surface == visit->first;
  if (visit->first == nullptr) visit->first = surface;
  visit->seen.insert(surface);
  // The limit of 10 calls ends the recursion even if the chain never leads back to its first
  // surface.
  if (!again && visit->calls < 10) static_cast<IDirectDrawSurface2*>(surface)->EnumAttachedSurfaces(context, walk);
  // The enumeration hands the callback a reference, which is given up here, after the nested walk
  // has finished using the surface.
  surface->Release();
  return DDENUMRET_OK;
}

TEST_F(Surfaces, FlipChainIsCircularAndFlipRotatesThePicturesIntoTheWindow) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* front = nullptr;
  ASSERT_EQ(DD_OK, create(flipPrimary(2), &front));
  DDSCAPS back{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface2* back1 = nullptr;
  ASSERT_EQ(DD_OK, front->GetAttachedSurface(&back, &back1));
  // Asked of the first back buffer, the flip capability leads on to the next surface in the chain,
  // which must not be the front yet.
  DDSCAPS flip{DDSCAPS_FLIP};
  IDirectDrawSurface2* back2 = nullptr;
  ASSERT_EQ(DD_OK, back1->GetAttachedSurface(&flip, &back2));
  EXPECT_NE(back2, front);
  DDSCAPS overlay{DDSCAPS_OVERLAY};
  IDirectDrawSurface2* none = nullptr;
  EXPECT_EQ(DDERR_NOTFOUND, front->GetAttachedSurface(&overlay, &none));

  Visit visit;
  ASSERT_EQ(DD_OK, front->EnumAttachedSurfaces(&visit, walk));
  EXPECT_EQ(4, visit.calls);  // back1, back2, front, then back1 again ends the walk
  EXPECT_EQ((std::set<IUnknown*>{front, back1, back2}), visit.seen);

  const HWND window = makeWindow(4, 3);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(DD_OK, draw->CreateClipper(0, &clipper, nullptr));
  ASSERT_EQ(DD_OK, clipper->SetHWnd(0, window));
  ASSERT_EQ(DD_OK, front->SetClipper(clipper));
  clipper->Release();  // the surface keeps it

  // Each back buffer gets a mark at a different place, so the window tells which picture is in
  // front. The surface objects keep their places while the pictures move: after one flip the front
  // has the first mark, and after two it has the second while the first has gone to back2.
  poke(back1, 1, 1, 0x112233);
  poke(back2, 2, 2, 0x445566);
  ASSERT_EQ(DD_OK, front->Flip(nullptr, DDFLIP_WAIT));
  std::vector<uint32_t> shown = kvtest::windowPixels(window, nullptr, nullptr);
  ASSERT_EQ(12u, shown.size());
  EXPECT_EQ(0x112233u, shown[1 * 4 + 1]);
  ASSERT_EQ(DD_OK, front->Flip(nullptr, DDFLIP_WAIT));
  shown = kvtest::windowPixels(window, nullptr, nullptr);
  EXPECT_EQ(0x445566u, shown[2 * 4 + 2]);
  EXPECT_EQ(0u, shown[1 * 4 + 1]);
  EXPECT_EQ(0x112233u, peek(back2, 1, 1));  // the first picture went to the back of the chain
  // Flipping is asked of the front surface; a back buffer of the same chain refuses it.
  EXPECT_EQ(DDERR_NOTFLIPPABLE, back1->Flip(nullptr, 0));

  back2->Release();
  back1->Release();
  front->Release();  // the last reference frees the chain and the clipper
}

TEST_F(Surfaces, BltStretchesFillsAndChecksFormats) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* small = nullptr;
  IDirectDrawSurface2* large = nullptr;
  ASSERT_EQ(DD_OK, create(offScreen(2, 2), &small));
  ASSERT_EQ(DD_OK, create(offScreen(5, 4), &large));
  poke(small, 0, 0, 1);
  poke(small, 1, 0, 2);
  poke(small, 0, 1, 3);
  poke(small, 1, 1, 4);
  // The four source pixels are stretched to 4 x 4, each covering a 2 x 2 block. The area starts at
  // column 1, so column 0 must stay 0.
  RECT dest{1, 0, 5, 4};
  ASSERT_EQ(DD_OK, large->Blt(&dest, small, nullptr, DDBLT_WAIT, nullptr));
  const uint32_t expected[4][5] = {{0, 1, 1, 2, 2}, {0, 1, 1, 2, 2}, {0, 3, 3, 4, 4}, {0, 3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(expected[y][x], peek(large, x, y)) << x << "," << y;

  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x00FF00;
  // Covers rows 1 and 2 of the first column. Rows 0 and 3 are checked to see that the fill stops
  // at the exclusive bottom edge and does not start early.
  RECT column{0, 1, 1, 3};
  ASSERT_EQ(DD_OK, large->Blt(&column, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
  EXPECT_EQ(0u, peek(large, 0, 0));
  EXPECT_EQ(0x00FF00u, peek(large, 0, 2));
  EXPECT_EQ(0u, peek(large, 0, 3));

  // Row 0 holds 0 1 1 2 2, and its first four pixels move one to the right, giving 0 0 1 1 2. A
  // plain left-to-right copy in place would read pixels it had just overwritten and spread the
  // leading 0 over the whole row.
  RECT from{0, 0, 4, 1}, to{1, 0, 5, 1};  // overlapping areas of one surface
  ASSERT_EQ(DD_OK, large->Blt(&to, large, &from, 0, nullptr));
  const uint32_t shifted[5] = {0, 0, 1, 1, 2};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(shifted[x], peek(large, x, 0)) << x;

  DDSURFACEDESC yuy2 = offScreen(4, 4);
  yuy2.dwFlags |= DDSD_PIXELFORMAT;
  yuy2.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_FOURCC, kvMakeFourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0};
  IDirectDrawSurface2* video = nullptr;
  ASSERT_EQ(DD_OK, create(yuy2, &video));
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(DD_OK, video->GetSurfaceDesc(&desc));
  // YUY2 takes 2 bytes a pixel, so a row of 4 pixels is 8 bytes.
  EXPECT_EQ(8, desc.lPitch);
  EXPECT_EQ(DDERR_INVALIDPIXELFORMAT, video->Blt(nullptr, large, nullptr, 0, nullptr)) << "RGB is not made YUY2";
  // Reaches column 6 on a surface 5 wide; the blit is refused rather than clipped.
  RECT beyond{0, 0, 6, 4};
  EXPECT_EQ(DDERR_INVALIDRECT, large->Blt(&beyond, small, nullptr, 0, nullptr));
  // A lock on the source is enough to block the blit, though the destination is free.
  ASSERT_EQ(DD_OK, small->Lock(nullptr, &desc, 0, 0));
  EXPECT_EQ(DDERR_SURFACEBUSY, large->Blt(nullptr, small, nullptr, 0, nullptr));
  ASSERT_EQ(DD_OK, small->Unlock(nullptr));
  video->Release();
  large->Release();
  small->Release();
}

TEST_F(Surfaces, BltOntoThePrimaryShowsTheAreaUnderTheWindowIn16Bits) {
  ASSERT_NE(nullptr, makeDraw(DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
  ASSERT_EQ(DD_OK, draw->SetDisplayMode(640, 480, 16, 0, 0));
  IDirectDrawSurface2* primary = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  const HWND window = makeWindow(3, 2);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(DD_OK, draw->CreateClipper(0, &clipper, nullptr));
  ASSERT_EQ(DD_OK, clipper->SetHWnd(0, window));
  HWND got = 0;
  ASSERT_EQ(DD_OK, clipper->GetHWnd(&got));
  EXPECT_EQ(window, got);
  ASSERT_EQ(DD_OK, primary->SetClipper(clipper));
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xF800;  // full red in 5-6-5
  // A single pixel at (1, 1). In a window 3 wide it is index 1 * 3 + 1 = 4, the one red entry
  // expected below, widened from 5-6-5 to 0xFF0000.
  RECT corner{1, 1, 2, 2};
  ASSERT_EQ(DD_OK, primary->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  const std::vector<uint32_t> shown = kvtest::windowPixels(window, nullptr, nullptr);
  ASSERT_EQ(6u, shown.size());
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0, 0xFF0000, 0}), shown);
  // Passing null detaches the clipper. The test has kept its own reference so far, so the clipper
  // is still valid here and is released afterwards.
  ASSERT_EQ(DD_OK, primary->SetClipper(nullptr));
  clipper->Release();
  primary->Release();
}

TEST_F(Surfaces, OverlayShowsWithTheDestinationKeyAndHides) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* primary = nullptr;
  IDirectDrawSurface2* overlay = nullptr;
  IDirectDrawSurface2* plain = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  ASSERT_EQ(DD_OK, create(offScreen(32, 16, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), &overlay));
  ASSERT_EQ(DD_OK, create(offScreen(8, 8), &plain));
  DDCOLORKEY key{0x0800, 0x0800};
  ASSERT_EQ(DD_OK, primary->SetColorKey(DDCKEY_DESTOVERLAY, &key));
  // 64 x 32 on the screen, twice the overlay's 32 x 16 in each direction.
  RECT dest{100, 50, 164, 82};
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDEST, nullptr));
  // A copy of the overlay's state at this moment, which is why it is fetched again after the move.
  // With DDOVER_KEYDEST the overlay uses the key set on the primary.
  kvtest::DDrawOverlay state = kvtest::ddrawOverlayOf(overlay);
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(0x0800u, state.destKey.dwColorSpaceLowValue);
  // Moving changes the position and keeps the size: a top of 20 plus the height of 32 puts the
  // bottom at 52.
  ASSERT_EQ(DD_OK, overlay->SetOverlayPosition(10, 20));
  state = kvtest::ddrawOverlayOf(overlay);
  EXPECT_EQ(10, state.dest.left);
  EXPECT_EQ(52, state.dest.bottom);
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, nullptr, DDOVER_HIDE, nullptr));
  EXPECT_FALSE(kvtest::ddrawOverlayOf(overlay).shown);
  // The surface was made without the overlay capability, so it cannot be shown as one. The next
  // check passes no flag saying which colour key is meant, and the primary refuses it.
  EXPECT_EQ(DDERR_NOOVERLAYHW, plain->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW, nullptr));
  EXPECT_EQ(DDERR_UNSUPPORTED, primary->SetColorKey(0, &key));
  plain->Release();
  overlay->Release();
  primary->Release();
}

}  // namespace
