// blit_test.cpp - blits that change format or are clipped: YUY2 pictures converted onto RGB
// surfaces while stretched, and blits onto a clipped primary drawing only inside the window.
#include "tests/platform/ddraw/DDrawTest.h"

namespace {

using Blits = DDrawTest;

// A 4 x 2 YUY2 picture of known BT.601 colours: red red white black / blue blue grey grey.
const std::vector<uint8_t> kColourPairs = {81, 90, 81, 240, 235, 128, 16, 128, 41, 240, 41, 110, 126, 128, 126, 128};
// The same picture as 0xRRGGBB, indexed by row and then column. Four bytes hold two pixels as Y0
// Cb Y1 Cr, so 235, 128, 16, 128 is white then black with one shared chroma.
const uint32_t kColours[2][4] = {{0xFF0000, 0xFF0000, 0xFFFFFF, 0x000000}, {0x0000FF, 0x0000FF, 0x808080, 0x808080}};

TEST_F(Blits, Yuy2IsConvertedToRgbWhileStretched) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* video = nullptr;
  IDirectDrawSurface2* rgb = nullptr;
  ASSERT_EQ(DD_OK, create(yuy2OffScreen(4, 2), &video));
  ASSERT_EQ(DD_OK, create(offScreen(9, 4), &rgb));
  fillRows(video, kColourPairs, 8);
  // Exactly twice the 4 x 2 source, moved right by one so that column 0 must stay untouched.
  // Destination x 5 shows source column (5 - 1) / 2 = 2, the white pixel.
  RECT doubled{1, 0, 9, 4};
  ASSERT_EQ(DD_OK, rgb->Blt(&doubled, video, nullptr, DDBLT_WAIT, nullptr));
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(0u, peek(rgb, 0, y)) << "outside the destination";
    for (int x = 1; x < 9; ++x) EXPECT_EQ(kColours[y / 2][(x - 1) / 2], peek(rgb, x, y)) << x << "," << y;
  }
  RECT second{1, 0, 2, 1}, corner{0, 0, 1, 1};  // an odd first pixel takes its pair's chroma
  ASSERT_EQ(DD_OK, rgb->Blt(&corner, video, &second, DDBLT_WAIT, nullptr));
  // This pixel was still 0 after the stretch, so the red can come from the second blit alone.
  EXPECT_EQ(0xFF0000u, peek(rgb, 0, 0));
  video->Release();
  rgb->Release();
}

TEST_F(Blits, AnOddWidthYuy2RowEndsWithAWholePair) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* video = nullptr;
  IDirectDrawSurface2* rgb = nullptr;
  ASSERT_EQ(DD_OK, create(yuy2OffScreen(3, 1), &video));
  ASSERT_EQ(DD_OK, create(offScreen(3, 1), &rgb));
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(DD_OK, video->GetSurfaceDesc(&desc));
  // Three pixels need two pairs of 4 bytes, so the row takes 8 bytes and not 3 * 2 = 6.
  EXPECT_EQ(8, desc.lPitch);
  // The last pair is Y 41, Cb 240, Y 16, Cr 110. Its first pixel is the third column; the second
  // luma lies past the width, but the Cr after it is still needed to make blue.
  fillRows(video, {235, 128, 235, 128, 41, 240, 16, 110}, 8);
  ASSERT_EQ(DD_OK, rgb->Blt(nullptr, video, nullptr, 0, nullptr));
  EXPECT_EQ(0x0000FFu, peek(rgb, 2, 0)) << "the last pixel takes the chroma of its pair";
  rgb->Release();
  video->Release();
}

// Whole-row copies, repeated rows and the column table give, pixel for pixel, the source pixel
// under each destination pixel's centre: 1:1, multiples, fractions and shrinking, odd widths.
TEST_F(Blits, StretchedCopiesTakeThePixelUnderEachCentre) {
  constexpr int kWidth = 41, kHeight = 29, kSourceWidth = 13, kSourceHeight = 9;
  const struct {
    // Both are half-open, as right and bottom are excluded: {4, 2, 5, 3} is a single source pixel,
    // spread over the whole target in one case.
    RECT dest, source;
  } cases[] = {
      {{0, 0, 13, 9}, {0, 0, 13, 9}},  {{5, 3, 18, 12}, {0, 0, 13, 9}},  {{0, 0, 26, 18}, {0, 0, 13, 9}},
      {{1, 1, 40, 28}, {0, 0, 13, 9}}, {{0, 0, 13, 27}, {0, 0, 13, 9}},  {{0, 0, 39, 9}, {0, 0, 13, 9}},
      {{2, 0, 23, 29}, {1, 1, 8, 6}},  {{0, 0, 7, 5}, {0, 0, 13, 9}},    {{3, 4, 10, 9}, {6, 4, 13, 9}},
      {{0, 0, 41, 29}, {4, 2, 5, 3}},  {{10, 10, 15, 13}, {2, 2, 7, 5}},
  };
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* source = nullptr;
  IDirectDrawSurface2* target = nullptr;
  ASSERT_EQ(DD_OK, create(offScreen(kSourceWidth, kSourceHeight), &source));
  ASSERT_EQ(DD_OK, create(offScreen(kWidth, kHeight), &target));
  std::vector<uint8_t> picture;
  // Each source pixel holds 0x00100000 plus its index, low byte first, so a wrong result tells
  // which pixel was taken.
  for (uint32_t i = 0; i < kSourceWidth * kSourceHeight; ++i)
    for (int b = 0; b < 4; ++b) picture.push_back(static_cast<uint8_t>((0x00100000u + i) >> (8 * b)));
  fillRows(source, picture, kSourceWidth * 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dest " << c.dest.left << "," << c.dest.top << "-" << c.dest.right << ","
                                    << c.dest.bottom << " source " << c.source.left << "," << c.source.top << "-"
                                    << c.source.right << "," << c.source.bottom);
    // The target is refilled for each case, so a write outside the destination shows up and
    // nothing is left from the case before. The base 0x00AA0000 plus an index up to 1188 cannot
    // equal a source value.
    std::vector<uint8_t> background;
    for (uint32_t i = 0; i < kWidth * kHeight; ++i)
      for (int b = 0; b < 4; ++b) background.push_back(static_cast<uint8_t>((0x00AA0000u + i) >> (8 * b)));
    fillRows(target, background, kWidth * 4);
    RECT dest = c.dest, from = c.source;
    ASSERT_EQ(DD_OK, target->Blt(&dest, source, &from, DDBLT_WAIT, nullptr));
    const int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const int64_t sw = from.right - from.left, sh = from.bottom - from.top;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint32_t expected = 0x00AA0000u + static_cast<uint32_t>(y * kWidth + x);
        if (x >= dest.left && x < dest.right && y >= dest.top && y < dest.bottom) {
          // The centre of a destination pixel is (x - left + 0.5) * sw / dw, doubled above and
          // below to stay in integers. Shrinking 13 columns to 7, offset 3 gives 7 * 13 / 14 = 6
          // and the last offset, 6, gives 169 / 14 = 12, still inside the source.
          const int64_t sx = from.left + (2 * (x - dest.left) + 1) * sw / (2 * dw);
          const int64_t sy = from.top + (2 * (y - dest.top) + 1) * sh / (2 * dh);
          expected = 0x00100000u + static_cast<uint32_t>(sy * kSourceWidth + sx);
        }
        ASSERT_EQ(expected, peek(target, x, y)) << x << "," << y;
      }
  }
  source->Release();
  target->Release();
}

TEST_F(Blits, Yuy2OntoA16BitPrimaryShowsInTheWindow) {
  ASSERT_NE(nullptr, makeDraw(DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
  // The mode is set before the primary is created, because the primary takes its pixel format from
  // the display mode.
  ASSERT_EQ(DD_OK, draw->SetDisplayMode(640, 480, 16, 0, 0));
  IDirectDrawSurface2* primary = nullptr;
  IDirectDrawSurface2* video = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  ASSERT_EQ(DD_OK, create(yuy2OffScreen(4, 2), &video));
  fillRows(video, kColourPairs, 8);
  const HWND window = makeWindow(4, 2);
  clipTo(primary, window);
  RECT area{0, 0, 4, 2};
  ASSERT_EQ(DD_OK, primary->Blt(&area, video, nullptr, DDBLT_WAIT, nullptr));
  const std::vector<uint32_t> shown = kvtest::windowPixels(window, nullptr, nullptr);
  ASSERT_EQ(8u, shown.size());
  // Grey 0x80 keeps 16 of 31 in red and blue, and 32 of 63 in green. Repeating the high bits in
  // the low ones widens these to 0x84 and 0x82, hence 0x848284.
  EXPECT_EQ((std::vector<uint32_t>{0xFF0000, 0xFF0000, 0xFFFFFF, 0, 0x0000FF, 0x0000FF, 0x848284, 0x848284}), shown)
      << "grey loses its low bits in 5-6-5";
  video->Release();
  primary->Release();
}

// Pixel (x, y) of the 16 x 8 test picture.
uint32_t pictureAt(int x, int y) { return 0x010000u * (x + 1) + 0x100u * (y + 1); }

TEST_F(Blits, AClippedPrimaryIsDrawnOnlyWhereTheWindowIsOnTheScreen) {
  struct Case {
    const char* name;
    int x, y;   // the 8 x 4 window's screen position
    RECT dest;  // where the 16 x 8 picture goes on the 1024 x 768 primary
  };
  const Case cases[] = {
      {"inside", 100, 50, {100, 50, 108, 54}},
      {"inside at the bottom right corner", 1016, 764, {1016, 764, 1024, 768}},
      {"partly off the top left", -3, -2, {-3, -2, 5, 2}},
      {"partly off the bottom right", 1020, 766, {1020, 766, 1028, 770}},
      {"destination wider than the window", 100, 50, {96, 50, 112, 54}},
      {"wholly off the screen", 2000, 900, {2000, 900, 2008, 904}},
  };
  // Each case has its own draw object, primary and window, so pixels drawn by one case cannot
  // satisfy the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, makeDraw());
    IDirectDrawSurface2* primary = nullptr;
    IDirectDrawSurface2* picture = nullptr;
    ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
    ASSERT_EQ(DD_OK, create(offScreen(16, 8), &picture));
    // pictureAt adds 1 to both coordinates, so no picture pixel is 0 and black in the window means
    // that nothing was drawn there.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) poke(picture, x, y, 0xAB000000u | pictureAt(x, y));  // a top byte never shown
    const HWND window = makeWindow(8, 4, c.x, c.y);
    clipTo(primary, window);
    RECT dest = c.dest;
    const int destWidth = dest.right - dest.left, destHeight = dest.bottom - dest.top;
    ASSERT_EQ(DD_OK, primary->Blt(&dest, picture, nullptr, DDBLT_WAIT, nullptr));
    const std::vector<uint32_t> shown = kvtest::windowPixels(window, nullptr, nullptr);
    ASSERT_EQ(32u, shown.size());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        const int screenX = c.x + x, screenY = c.y + y;
        const bool onScreen = screenX >= 0 && screenX < 1024 && screenY >= 0 && screenY < 768;
        // The whole blit's nearest pixel: the source pixel under the destination pixel's centre.
        const int sx = (2 * (screenX - c.dest.left) + 1) * 16 / (2 * destWidth);
        // Scaling uses the whole destination, not its clipped part. In the top left case window
        // pixel (3, 2) is screen (0, 0): sx = 7 * 16 / 16 = 7 and sy = 5 * 8 / 8 = 5, so clipping
        // must not restart the picture at its corner.
        const int sy = (2 * (screenY - c.dest.top) + 1) * 8 / (2 * destHeight);
        const uint32_t expected = onScreen ? pictureAt(sx, sy) : 0;
        EXPECT_EQ(expected, shown[static_cast<size_t>(y) * 8 + x]) << x << "," << y;
      }
    // True for the wider destination alone, which starts at 96 while the window starts at 100;
    // screen column 99 is inside the destination but outside the window.
    if (c.dest.left < c.x) {
      EXPECT_EQ(0u, peek(primary, c.x - 1, c.y)) << "nothing is drawn beside the window";
    }
    picture->Release();
    primary->Release();
    draw->Release();
    // makeDraw overwrites this pointer in the next case, and after the last one TearDown would
    // release the object a second time if it were not null.
    draw = nullptr;
  }
}

TEST_F(Blits, FillsAreClippedAndAnUnclippedPrimaryRefusesRectanglesOffIt) {
  ASSERT_NE(nullptr, makeDraw());
  IDirectDrawSurface2* primary = nullptr;
  ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x123456;
  RECT offLeft{-4, 0, 4, 2};
  // Without a clipper, a rectangle that starts at x -4 is refused and not trimmed; the same
  // rectangle succeeds below once a clipper is set.
  EXPECT_EQ(DDERR_INVALIDRECT, primary->Blt(&offLeft, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  // The window covers screen x -2 to 3, so its first two columns are off the screen and stay 0,
  // while the other four show the fill.
  const HWND window = makeWindow(6, 2, -2, 0);
  clipTo(primary, window);
  ASSERT_EQ(DD_OK, primary->Blt(&offLeft, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0x123456, 0x123456, 0x123456, 0x123456, 0, 0, 0x123456, 0x123456, 0x123456,
                                   0x123456}),
            kvtest::windowPixels(window, nullptr, nullptr));
  EXPECT_EQ(0u, peek(primary, 4, 0)) << "the window ends at x 4";
  // Left equals right, so the rectangle has no width; that is an error even with the clipper set.
  RECT empty{3, 0, 3, 2};
  EXPECT_EQ(DDERR_INVALIDRECT, primary->Blt(&empty, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  primary->Release();
}

}  // namespace
