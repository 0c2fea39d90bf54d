// overlay_test.cpp - overlays composed into the window under them: keyed by the primary's
// destination colour key or over their whole rectangle, RGB and YUY2, following updates, moves
// and hiding.
#include "platform/ddraw/Pixels.h"
#include "tests/platform/ddraw/DDrawTest.h"

namespace {

constexpr DWORD kKey = 0x00FF00FF;

class Overlays : public DDrawTest {
 protected:
  // A 32-bit primary clipped to an 8 x 4 window at (100, 50) whose left half holds the key.
  void SetUp() override {
    DDrawTest::SetUp();
    ASSERT_NE(nullptr, makeDraw());
    ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
    window = makeWindow(8, 4, 100, 50);
    clipTo(primary, window);
    DDCOLORKEY key{kKey, kKey};
    ASSERT_EQ(DD_OK, primary->SetColorKey(DDCKEY_DESTOVERLAY, &key));
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = kKey;
    RECT keyed{100, 50, 104, 54};
    ASSERT_EQ(DD_OK, primary->Blt(&keyed, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  }
  void TearDown() override {
    if (overlay != nullptr) overlay->Release();
    if (primary != nullptr) primary->Release();
    DDrawTest::TearDown();
  }

  std::vector<uint32_t> shown() { return kvtest::windowPixels(window, nullptr, nullptr); }

  IDirectDrawSurface2* primary = nullptr;
  IDirectDrawSurface2* overlay = nullptr;
  HWND window = 0;
};

TEST_F(Overlays, ARgbOverlayShowsWhereTheKeyIsAndFollowsItsPixels) {
  ASSERT_EQ(DD_OK, create(offScreen(4, 2, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), &overlay));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) poke(overlay, x, y, 0x10 * (x + 1) + 0x1000 * (y + 1));
  EXPECT_EQ(kKey, shown()[0]) << "the key shows before the overlay";
  RECT dest{100, 50, 108, 54};  // the whole window, the overlay doubled
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDEST, nullptr));
  std::vector<uint32_t> pixels = shown();
  ASSERT_EQ(32u, pixels.size());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t expected = x < 4 ? 0x10u * (x / 2 + 1) + 0x1000u * (y / 2 + 1) : 0u;
      EXPECT_EQ(expected, pixels[static_cast<size_t>(y) * 8 + x]) << x << "," << y;
    }
  poke(overlay, 0, 0, 0xABCDEF);  // unlocking a shown overlay presents it
  EXPECT_EQ(0xABCDEFu, shown()[0]);
  ASSERT_EQ(DD_OK, overlay->SetOverlayPosition(102, 50));
  pixels = shown();
  EXPECT_EQ(kKey, pixels[0]) << "moved away from the first columns";
  EXPECT_EQ(0xABCDEFu, pixels[2]);
  EXPECT_EQ(0u, pixels[4]) << "no key under the overlay's right half";
  DDCOLORKEY black{0, 0};  // a new key on the primary applies at once
  ASSERT_EQ(DD_OK, primary->SetColorKey(DDCKEY_DESTOVERLAY, &black));
  pixels = shown();
  EXPECT_EQ(kKey, pixels[2]);
  EXPECT_EQ(0x10u * 2 + 0x1000u, pixels[4]);
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, nullptr, DDOVER_HIDE, nullptr));
  EXPECT_EQ(0u, shown()[4]);
}

// Unlocking or blitting into a shown overlay presents only when its pixels differ from those the
// window last showed, however they were last shown (its own present or one of the primary).
TEST_F(Overlays, AnOverlayPresentsOnlyWhenItsPixelsChanged) {
  ASSERT_EQ(DD_OK, create(offScreen(4, 2, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), &overlay));
  poke(overlay, 0, 0, 0x111111);
  RECT dest{100, 50, 104, 52};
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDEST, nullptr));
  size_t presents = kvtest::stretchDIBitsCalls();
  poke(overlay, 0, 0, 0x111111);
  EXPECT_EQ(presents, kvtest::stretchDIBitsCalls()) << "same pixels";
  poke(overlay, 1, 0, 0x222222);
  EXPECT_EQ(presents + 1, kvtest::stretchDIBitsCalls());
  EXPECT_EQ(0x222222u, shown()[1]);
  presents = kvtest::stretchDIBitsCalls();
  ASSERT_EQ(DD_OK, overlay->Blt(nullptr, overlay, nullptr, DDBLT_WAIT, nullptr));
  EXPECT_EQ(presents, kvtest::stretchDIBitsCalls()) << "a blit leaving the pixels as they are";
  DDSURFACEDESC desc{};  // written while locked: the primary's present in between leaves it out
  desc.dwSize = sizeof desc;
  ASSERT_EQ(DD_OK, overlay->Lock(nullptr, &desc, DDLOCK_WAIT, 0));
  static_cast<uint32_t*>(desc.lpSurface)[0] = 0x333333;
  poke(primary, 0, 0, 0);
  ASSERT_EQ(DD_OK, overlay->Unlock(nullptr));
  EXPECT_EQ(0x333333u, shown()[0]);
  poke(overlay, 0, 0, 0x111111);  // back to pixels shown before: still new to the window
  EXPECT_EQ(0x111111u, shown()[0]);
}

TEST_F(Overlays, AYuy2OverlayIsConvertedAndAnUnkeyedOneCoversItsRectangle) {
  ASSERT_EQ(DD_OK, create(yuy2OffScreen(2, 1, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), &overlay));
  fillRows(overlay, {81, 90, 235, 240}, 4);  // Y 81 and 235 sharing a red chroma
  RECT source{0, 0, 2, 1}, dest{102, 51, 106, 52};
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(&source, primary, &dest, DDOVER_SHOW, nullptr));
  const std::vector<uint32_t> pixels = shown();
  EXPECT_EQ(kKey, pixels[8 + 1]);
  EXPECT_EQ(0xFF0000u, pixels[8 + 2]);
  EXPECT_EQ(0xFF0000u, pixels[8 + 3]);
  EXPECT_EQ(0xFFB3B2u, pixels[8 + 4]) << "over the primary's own pixels too";
  EXPECT_EQ(0xFFB3B2u, pixels[8 + 5]);
  EXPECT_EQ(0u, pixels[8 + 6]);
}

// The pixel a window pixel at screen (x, y) shows of an overlay on `source` shown at `dest`, as
// one pixel is read on its own, or `under` where the overlay does not cover it.
uint32_t centrePixel(const DDPIXELFORMAT& format, const std::vector<uint8_t>& bytes, size_t rowBytes,
                     const RECT& source, const RECT& dest, int64_t x, int64_t y, uint32_t under) {
  const int64_t dx = x - dest.left, dy = y - dest.top;
  const int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const int64_t sw = source.right - source.left, sh = source.bottom - source.top;
  if (dx < 0 || dx >= dw || dy < 0 || dy >= dh) return under;
  const int64_t sx = source.left + (2 * dx + 1) * sw / (2 * dw), sy = source.top + (2 * dy + 1) * sh / (2 * dh);
  return kvddraw::readPixel(format, bytes.data() + sy * rowBytes, sx);
}

// A 10 x 3 overlay surface, RGB or YUY2, filled with distinct bytes (returned, `rowBytes` a row).
class OverlayPictures : public Overlays {
 protected:
  std::vector<uint8_t> makePicture(bool yuy2, IDirectDrawSurface2** picture, DDPIXELFORMAT* format, size_t* rowBytes,
                                   int seed = 0) {
    const DWORD caps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
    EXPECT_EQ(DD_OK, create(yuy2 ? yuy2OffScreen(10, 3, caps) : offScreen(10, 3, caps), picture));
    *rowBytes = yuy2 ? 20 : 40;
    std::vector<uint8_t> bytes(*rowBytes * 3);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(16 + (i + seed) * 37 % 224);
    fillRows(*picture, bytes, *rowBytes);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(DD_OK, (*picture)->GetSurfaceDesc(&desc));
    *format = desc.ddpfPixelFormat;
    return bytes;
  }
};

// Stretched, offset and clipped overlays show, pixel for pixel, the overlay pixel under each
// destination pixel's centre as one pixel is read on its own, wherever the key lets them; one
// covering whole rows of the window hides the primary there and no further.
TEST_F(OverlayPictures, ComposedPixelsTakeTheOverlayPixelUnderEachCentre) {
  const struct {
    const char* name;
    bool yuy2;
    RECT source, dest;
    DWORD flags;
  } cases[] = {
      {"rgb 1:1 keyed", false, {0, 0, 7, 3}, {100, 50, 107, 53}, DDOVER_SHOW | DDOVER_KEYDEST},
      {"rgb 1:1 over the window's first three rows", false, {1, 0, 10, 3}, {99, 50, 108, 53}, DDOVER_SHOW},
      {"rgb 1:1 rows doubled keyed", false, {0, 0, 8, 2}, {100, 50, 108, 54}, DDOVER_SHOW | DDOVER_KEYDEST},
      {"rgb 1:1 keyed within the key fill", false, {0, 0, 4, 3}, {100, 50, 104, 53}, DDOVER_SHOW | DDOVER_KEYDEST},
      {"yuy2 1:1 rows doubled keyed within the key fill",
       true,
       {1, 0, 5, 2},
       {100, 50, 104, 54},
       DDOVER_SHOW | DDOVER_KEYDEST},
      {"rgb enlarged over the window's edges", false, {1, 0, 6, 3}, {97, 48, 110, 56}, DDOVER_SHOW},
      {"rgb shrunk keyed", false, {0, 0, 7, 3}, {101, 51, 104, 53}, DDOVER_SHOW | DDOVER_KEYDEST},
      {"rgb halved", false, {0, 0, 10, 3}, {100, 50, 105, 53}, DDOVER_SHOW},
      {"yuy2 halved, rows doubled, keyed within the key fill",
       true,
       {0, 0, 8, 2},
       {100, 50, 104, 54},
       DDOVER_SHOW | DDOVER_KEYDEST},
      {"yuy2 1:1 from an odd column, rows doubled over the window",
       true,
       {1, 0, 9, 2},
       {100, 50, 108, 54},
       DDOVER_SHOW},
      {"yuy2 1:1 clipped on both sides", true, {0, 1, 10, 3}, {99, 51, 109, 53}, DDOVER_SHOW},
      {"yuy2 from an odd column enlarged keyed", true, {1, 0, 6, 3}, {99, 49, 108, 55}, DDOVER_SHOW | DDOVER_KEYDEST},
      {"yuy2 shrunk", true, {0, 0, 7, 3}, {100, 50, 103, 52}, DDOVER_SHOW},
      {"yuy2 enlarged, mostly right of the window", true, {0, 0, 7, 3}, {103, 50, 117, 53}, DDOVER_SHOW},
      {"yuy2 to an odd column, left of the window", true, {0, 1, 5, 3}, {96, 50, 107, 54}, DDOVER_SHOW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IDirectDrawSurface2* picture = nullptr;
    DDPIXELFORMAT format{};
    size_t rowBytes = 0;
    const std::vector<uint8_t> bytes = makePicture(c.yuy2, &picture, &format, &rowBytes);
    RECT source = c.source, dest = c.dest;
    ASSERT_EQ(DD_OK, picture->UpdateOverlay(&source, primary, &dest, c.flags, nullptr));
    const std::vector<uint32_t> pixels = shown();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint32_t under = x < 4 ? kKey : 0;
        const uint32_t expected = !(c.flags & DDOVER_KEYDEST) || under == kKey
                                      ? centrePixel(format, bytes, rowBytes, source, dest, 100 + x, 50 + y, under)
                                      : under;
        EXPECT_EQ(expected, pixels[static_cast<size_t>(y) * 8 + x]) << x << "," << y;
      }
    picture->Release();
  }
}

// A keyed overlay over the primary's key fill gives way wherever the fill is written over, and
// shows again over a new fill.
TEST_F(OverlayPictures, AKeyedOverlayOverItsFillGivesWayToWhatIsWrittenOverIt) {
  IDirectDrawSurface2* picture = nullptr;
  DDPIXELFORMAT format{};
  size_t rowBytes = 0;
  const std::vector<uint8_t> bytes = makePicture(false, &picture, &format, &rowBytes);
  RECT source{0, 0, 4, 2}, dest{100, 50, 104, 54};
  ASSERT_EQ(DD_OK, picture->UpdateOverlay(&source, primary, &dest, DDOVER_SHOW | DDOVER_KEYDEST, nullptr));
  const auto overlayAt = [&](int x, int y) {
    return centrePixel(format, bytes, rowBytes, source, dest, 100 + x, 50 + y, 0);
  };
  poke(primary, 101, 51, 0x123456);
  std::vector<uint32_t> pixels = shown();
  EXPECT_EQ(0x123456u, pixels[8 + 1]);
  EXPECT_EQ(overlayAt(2, 1), pixels[8 + 2]);
  IDirectDrawSurface2* patch = nullptr;
  ASSERT_EQ(DD_OK, create(offScreen(1, 1), &patch));
  poke(patch, 0, 0, 0x654321);
  RECT onto{102, 52, 103, 53};
  ASSERT_EQ(DD_OK, primary->Blt(&onto, patch, nullptr, DDBLT_WAIT, nullptr));
  pixels = shown();
  EXPECT_EQ(0x654321u, pixels[16 + 2]);
  EXPECT_EQ(overlayAt(3, 2), pixels[16 + 3]);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = kKey;
  for (const RECT& refill : {RECT{100, 50, 104, 54}, RECT{100, 50, 104, 51}}) {  // the fill known in part
    RECT area = refill;
    ASSERT_EQ(DD_OK, primary->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    pixels = shown();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(overlayAt(x, y), pixels[static_cast<size_t>(y) * 8 + x]) << x << "," << y;
  }
  patch->Release();
  picture->Release();
}

// Overlays shown together are composed in the order they were made, the later over the earlier,
// also where the earlier repeats a source row.
TEST_F(OverlayPictures, OverlaysShownTogetherStackInTheOrderTheyWereMade) {
  IDirectDrawSurface2* pictures[2] = {};
  DDPIXELFORMAT formats[2] = {};
  size_t rowBytes[2] = {};
  const std::vector<uint8_t> bytes[2] = {makePicture(true, &pictures[0], &formats[0], &rowBytes[0]),
                                         makePicture(false, &pictures[1], &formats[1], &rowBytes[1], 5)};
  RECT sources[2] = {{1, 0, 9, 2}, {0, 0, 2, 2}};
  RECT dests[2] = {{100, 50, 108, 54}, {102, 51, 104, 53}};
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(DD_OK, pictures[i]->UpdateOverlay(&sources[i], primary, &dests[i], DDOVER_SHOW, nullptr));
  const std::vector<uint32_t> pixels = shown();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t expected = x < 4 ? kKey : 0;
      for (int i = 0; i < 2; ++i)
        expected = centrePixel(formats[i], bytes[i], rowBytes[i], sources[i], dests[i], 100 + x, 50 + y, expected);
      EXPECT_EQ(expected, pixels[static_cast<size_t>(y) * 8 + x]) << x << "," << y;
    }
  for (IDirectDrawSurface2* picture : pictures) picture->Release();
}

using SixteenBitOverlays = DDrawTest;

// On a 5-6-5 primary the key is matched against the primary's 16-bit pixel values.
TEST_F(SixteenBitOverlays, TheKeyIsMatchedOnTheSixteenBitPixels) {
  kvtest::DDrawDriver driver;
  driver.desktop = {1024, 768, 16, DDSCAPS_OVERLAY};
  kvtest::setDDrawDriver(driver);
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* primary = nullptr;
  IDirectDrawSurface2* overlay = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  const HWND window = makeWindow(8, 4, 100, 50);
  clipTo(primary, window);
  DDCOLORKEY key{0x0800, 0x0800};
  ASSERT_EQ(DD_OK, primary->SetColorKey(DDCKEY_DESTOVERLAY, &key));
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x0800;
  RECT keyed{102, 50, 106, 54};
  ASSERT_EQ(DD_OK, primary->Blt(&keyed, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  ASSERT_EQ(DD_OK, create(yuy2OffScreen(4, 1, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), &overlay));
  fillRows(overlay, {81, 90, 81, 240, 235, 128, 16, 128}, 8);  // red red white black
  RECT dest{100, 50, 108, 54};
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDEST, nullptr));
  const std::vector<uint32_t> pixels = kvtest::windowPixels(window, nullptr, nullptr);
  ASSERT_EQ(32u, pixels.size());
  const uint32_t row[8] = {0, 0, 0xFF0000, 0xFF0000, 0xFFFFFF, 0xFFFFFF, 0, 0};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(row[x], pixels[static_cast<size_t>(y) * 8 + x]) << x << "," << y;
  overlay->Release();
  primary->Release();
}

TEST_F(Overlays, AFlippingOverlayShowsItsFrontAfterEachFlip) {
  DDSURFACEDESC desc = offScreen(8, 4, DDSCAPS_OVERLAY | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY);
  desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  ASSERT_EQ(DD_OK, create(desc, &overlay));
  DDSCAPS back{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface2* backBuffer = nullptr;
  ASSERT_EQ(DD_OK, overlay->GetAttachedSurface(&back, &backBuffer));
  RECT dest{100, 50, 108, 54};
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDEST, nullptr));
  poke(backBuffer, 1, 1, 0x445566);
  EXPECT_EQ(0u, shown()[8 + 1]) << "the back buffer does not show";
  ASSERT_EQ(DD_OK, overlay->Flip(nullptr, 0));
  EXPECT_EQ(0x445566u, shown()[8 + 1]);
  backBuffer->Release();
}

TEST_F(Overlays, AnOverlayOfADeletedPrimaryIsNoLongerShown) {
  ASSERT_EQ(DD_OK, create(offScreen(4, 2, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), &overlay));
  RECT dest{100, 50, 104, 52};
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDEST, nullptr));
  primary->Release();
  primary = nullptr;
  EXPECT_FALSE(kvtest::ddrawOverlayOf(overlay).shown);
  poke(overlay, 0, 0, 1);  // presents nothing, touches no freed primary
}

}  // namespace
