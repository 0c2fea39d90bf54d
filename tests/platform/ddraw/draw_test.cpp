// draw_test.cpp - the draw object: creation, capabilities, modes and surface creation errors.
#include <utility>

#include "tests/platform/ddraw/DDrawTest.h"

namespace {

using DrawObject = DDrawTest;

TEST_F(DrawObject, AbsentDriverIsRefusedAndPresentOneReportsItsSettings) {
  kvtest::DDrawDriver none;
  none.present = false;
  kvtest::setDDrawDriver(none);
  // A non-null starting value makes the check below meaningful: a refused creation has to clear
  // the pointer itself.
  IUnknown* first = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(DDERR_NODIRECTDRAWHW, DirectDrawCreate(nullptr, &first, nullptr));
  EXPECT_EQ(nullptr, first);

  kvtest::DDrawDriver plain;
  plain.caps = DDCAPS_BLT | DDCAPS_ALIGNSIZESRC;
  plain.fourCCs = {kvMakeFourCC('U', 'Y', 'V', 'Y'), kvMakeFourCC('Y', 'U', 'Y', '2')};
  plain.alignSizeSrc = 4;
  // The driver is described before the draw object is made, and GetCaps then has to give back the
  // same caps, alignment and number of FourCC codes.
  kvtest::setDDrawDriver(plain);
  ASSERT_NE(nullptr, makeDraw());
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(DD_OK, draw->GetCaps(&caps, nullptr));
  EXPECT_EQ(plain.caps, caps.dwCaps);
  EXPECT_EQ(4u, caps.dwAlignSizeSrc);
  EXPECT_EQ(2u, caps.dwNumFourCCCodes);
  // The count goes in as the room in the array and comes out as the number of codes the driver
  // has. With room for 1 and two codes, one is written and count becomes 2.
  DWORD codes[1] = {};
  DWORD count = 1;
  ASSERT_EQ(DD_OK, draw->GetFourCCCodes(&count, codes));
  EXPECT_EQ(2u, count);  // the number there are, only the first written
  EXPECT_EQ(kvMakeFourCC('U', 'Y', 'V', 'Y'), codes[0]);
  // The caller must state the structure's size; a size of 0 is refused even though the rest of the
  // structure is still filled from the earlier call.
  caps.dwSize = 0;
  EXPECT_EQ(DDERR_INVALIDPARAMS, draw->GetCaps(&caps, nullptr));
}

// Packs each mode into one number, width * 100 + height, next to its bit depth: 640 x 480 gives
// 64000 + 480 = 64480, and 1024 x 768 gives 102400 + 768 = 103168. The context is the caller's
// vector, and returning DDENUMRET_OK keeps the enumeration going.
HRESULT collect(LPDDSURFACEDESC mode, void* context) {
  static_cast<std::vector<std::pair<DWORD, DWORD>>*>(context)->emplace_back(mode->dwWidth * 100 + mode->dwHeight,
                                                                            mode->ddpfPixelFormat.dwRGBBitCount);
  return DDENUMRET_OK;
}

TEST_F(DrawObject, ModesAreListedFilteredAndSetOnlyInExclusiveMode) {
  ASSERT_NE(nullptr, makeDraw());
  std::vector<std::pair<DWORD, DWORD>> modes;
  ASSERT_EQ(DD_OK, draw->EnumDisplayModes(0, nullptr, &modes, collect));
  // The vectors are compared whole, so the order of the modes counts as well as their number.
  EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{64480, 16}, {80600, 16}, {80600, 32}, {103168, 32}}), modes);
  DDSURFACEDESC filter{};
  filter.dwSize = sizeof filter;
  // Just the width is flagged as valid, so both depths of 800 x 600 pass the filter.
  filter.dwFlags = DDSD_WIDTH;
  filter.dwWidth = 800;
  // The callback appends, so the first listing has to be emptied before the second.
  modes.clear();
  ASSERT_EQ(DD_OK, draw->EnumDisplayModes(0, &filter, &modes, collect));
  EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{80600, 16}, {80600, 32}}), modes);

  // The mode exists in the list, so the refusal comes from the cooperative level alone. Once that
  // is exclusive, 24 bits fails for the other reason: no such mode is listed.
  EXPECT_EQ(DDERR_NOEXCLUSIVEMODE, draw->SetDisplayMode(800, 600, 16, 0, 0));
  ASSERT_EQ(DD_OK, draw->SetCooperativeLevel(0, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
  EXPECT_EQ(DDERR_INVALIDMODE, draw->SetDisplayMode(800, 600, 24, 0, 0));

  // Created in the old mode on purpose, so that the mode change below has a primary to lose.
  IDirectDrawSurface2* primary = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  ASSERT_EQ(DD_OK, draw->SetDisplayMode(800, 600, 16, 0, 0));
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(DD_OK, draw->GetDisplayMode(&mode));
  EXPECT_EQ(800u, mode.dwWidth);
  EXPECT_EQ(600u, mode.dwHeight);
  // 800 pixels of 2 bytes give a pitch of 1600, and a red mask of 0xF800 covers the top five bits
  // of a 5-6-5 pixel.
  EXPECT_EQ(1600, mode.lPitch);
  EXPECT_EQ(16u, mode.ddpfPixelFormat.dwRGBBitCount);
  EXPECT_EQ(0xF800u, mode.ddpfPixelFormat.dwRBitMask);

  // A mode change loses the primary; restoring gives it the new mode's size.
  EXPECT_EQ(DDERR_SURFACELOST, primary->IsLost());
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  EXPECT_EQ(DDERR_SURFACELOST, primary->Lock(nullptr, &locked, 0, 0));
  ASSERT_EQ(DD_OK, primary->Restore());
  ASSERT_EQ(DD_OK, primary->GetSurfaceDesc(&locked));
  EXPECT_EQ(800u, locked.dwWidth);
  EXPECT_EQ(1600, locked.lPitch);
  primary->Release();
}

TEST_F(DrawObject, SurfaceCreationRefusesWhatTheDriverCannotMake) {
  // The object is made by hand instead of through makeDraw, because the first check needs one
  // whose cooperative level has not been set.
  IUnknown* first = nullptr;
  ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &first, nullptr));
  ASSERT_EQ(S_OK, first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&draw)));
  // QueryInterface took a reference of its own for draw, so the one on the first interface can go.
  first->Release();
  IDirectDrawSurface2* surface = nullptr;
  EXPECT_EQ(DDERR_NOCOOPERATIVELEVELSET, create(descOf(DDSCAPS_PRIMARYSURFACE), &surface));
  ASSERT_EQ(DD_OK, draw->SetCooperativeLevel(0, DDSCL_NORMAL));

  // A flipping primary with back buffers has to carry DDSCAPS_COMPLEX too; this description leaves
  // out that one bit.
  DDSURFACEDESC flipNoComplex = descOf(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP);
  flipNoComplex.dwFlags |= DDSD_BACKBUFFERCOUNT;
  flipNoComplex.dwBackBufferCount = 2;
  DDSURFACEDESC otherFourCC = offScreen(16, 16);
  otherFourCC.dwFlags |= DDSD_PIXELFORMAT;
  otherFourCC.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_FOURCC, kvMakeFourCC('U', 'Y', 'V', 'Y'), 0, 0, 0, 0, 0};
  DDSURFACEDESC rgb24 = offScreen(16, 16);
  rgb24.dwFlags |= DDSD_PIXELFORMAT;
  rgb24.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
  DDSURFACEDESC noSize = descOf(DDSCAPS_OFFSCREENPLAIN);
  const struct {
    const char* what;
    DDSURFACEDESC desc;
    HRESULT expected;
  } cases[] = {
      {"flip without complex", flipNoComplex, DDERR_INVALIDPARAMS},
      {"FourCC the driver lacks", otherFourCC, DDERR_INVALIDPIXELFORMAT},
      {"24-bit RGB", rgb24, DDERR_INVALIDPIXELFORMAT},
      {"off-screen without a size", noSize, DDERR_INVALIDPARAMS},
  };
  // Each refusal must leave the pointer null, so no case has anything to release. The name of the
  // case is printed when a check fails.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, create(c.desc, &surface)) << c.what;
    EXPECT_EQ(nullptr, surface) << c.what;
  }

  IDirectDrawSurface2* primary = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  // One primary may exist at a time. Releasing it frees the place, as the creation after the
  // release shows.
  EXPECT_EQ(DDERR_PRIMARYSURFACEALREADYEXISTS, create(descOf(DDSCAPS_PRIMARYSURFACE), &surface));
  primary->Release();
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));  // the first one is gone
  primary->Release();

  // The old object is given up and the member cleared before a new driver is installed and
  // makeDraw is called again. That driver reports blits but no overlay capability, so an overlay
  // surface is refused.
  draw->Release();
  draw = nullptr;
  kvtest::DDrawDriver noOverlay;
  noOverlay.caps = DDCAPS_BLT;
  kvtest::setDDrawDriver(noOverlay);
  ASSERT_NE(nullptr, makeDraw());
  EXPECT_EQ(DDERR_NOOVERLAYHW, create(offScreen(16, 16, DDSCAPS_OVERLAY), &surface));
}

}  // namespace
