// window_blit_test.cpp - blits onto a 32-bit primary drawn straight into its window: the window
// and the primary's pixels are those a blit onto an off-screen surface of the primary's size
// leaves, whatever is drawn or written afterwards.
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "tests/platform/ddraw/DDrawTest.h"

namespace {

constexpr int kPictureWidth = 10, kPictureHeight = 5;
constexpr int kWindowWidth = 12, kWindowHeight = 6;

class WindowBlits : public DDrawTest {
 protected:
  void SetUp() override {
    DDrawTest::SetUp();
    ASSERT_NE(nullptr, makeDraw());
    ASSERT_EQ(DD_OK, create(descOf(DDSCAPS_PRIMARYSURFACE), &primary));
    ASSERT_EQ(DD_OK, create(offScreen(1024, 768), &reference));
    ASSERT_EQ(DD_OK, create(offScreen(kPictureWidth, kPictureHeight), &picture));
    fillPicture(0);
  }
  void TearDown() override {
    for (IDirectDrawSurface2* surface : {picture, reference, primary})
      if (surface != nullptr) surface->Release();
    DDrawTest::TearDown();
  }

  // Distinct pixels, `top` in their top byte.
  void fillPicture(uint32_t top, uint32_t seed = 0) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < kPictureWidth * kPictureHeight; ++i)
      for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<uint8_t>((top << 24 | ((i + seed + 1) * 0x030507u & 0x00FFFFFFu)) >> (8 * b)));
    fillRows(picture, bytes, kPictureWidth * 4);
  }

  // The same blit onto the primary and onto the reference, clipped as the window clips it.
  void blitBoth(RECT dest, RECT* source = nullptr) {
    ASSERT_EQ(DD_OK, primary->Blt(&dest, picture, source, DDBLT_WAIT, nullptr));
    RECT clipped{std::max(dest.left, windowAt.x), std::max(dest.top, windowAt.y),
                 std::min(dest.right, windowAt.x + kWindowWidth), std::min(dest.bottom, windowAt.y + kWindowHeight)};
    clipped = {std::max(clipped.left, LONG{0}), std::max(clipped.top, LONG{0}), std::min(clipped.right, LONG{1024}),
               std::min(clipped.bottom, LONG{768})};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return;
    // The clipped part of the whole blit: one pixel at a time keeps the mapping of the whole.
    for (LONG y = clipped.top; y < clipped.bottom; ++y)
      for (LONG x = clipped.left; x < clipped.right; ++x) {
        const RECT from = source ? *source : RECT{0, 0, kPictureWidth, kPictureHeight};
        const LONG sx =
            from.left + (2 * (x - dest.left) + 1) * (from.right - from.left) / (2 * (dest.right - dest.left));
        const LONG sy = from.top + (2 * (y - dest.top) + 1) * (from.bottom - from.top) / (2 * (dest.bottom - dest.top));
        RECT one{x, y, x + 1, y + 1}, at{sx, sy, sx + 1, sy + 1};
        ASSERT_EQ(DD_OK, reference->Blt(&one, picture, &at, DDBLT_WAIT, nullptr));
      }
  }

  // The window shows the reference's pixels under it without their top byte (0 off the screen).
  void expectWindowShowsReference() {
    const std::vector<uint32_t> shown = kvtest::windowPixels(window, nullptr, nullptr);
    ASSERT_EQ(size_t{kWindowWidth * kWindowHeight}, shown.size());
    for (int y = 0; y < kWindowHeight; ++y)
      for (int x = 0; x < kWindowWidth; ++x) {
        const LONG sx = windowAt.x + x, sy = windowAt.y + y;
        const bool onScreen = sx >= 0 && sx < 1024 && sy >= 0 && sy < 768;
        const uint32_t expected = onScreen ? peek(reference, sx, sy) & 0x00FFFFFFu : 0u;
        EXPECT_EQ(expected, shown[static_cast<size_t>(y) * kWindowWidth + x]) << "window " << x << "," << y;
      }
  }

  // The primary holds the reference's pixels around and under the window, top bytes included.
  void expectPrimaryHoldsReference(POINT around) {
    for (LONG y = std::max(LONG{0}, around.y - 2); y < std::min(LONG{768}, around.y + kWindowHeight + 2); ++y)
      for (LONG x = std::max(LONG{0}, around.x - 2); x < std::min(LONG{1024}, around.x + kWindowWidth + 2); ++x)
        EXPECT_EQ(peek(reference, x, y), peek(primary, x, y)) << "primary " << x << "," << y;
  }

  void placeWindow(POINT at) {
    windowAt = at;
    window = makeWindow(kWindowWidth, kWindowHeight, at.x, at.y);
    clipTo(primary, window);
  }

  // Paints the window black through GDI, as a paint between presents does.
  void paintWindowBlack() {
    const HDC dc = GetDC(window);
    const uint32_t black = 0;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, 0, 0, kWindowWidth, kWindowHeight, 0, 0, 1, 1, &black, &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
  }

  IDirectDrawSurface2* primary = nullptr;
  IDirectDrawSurface2* reference = nullptr;
  IDirectDrawSurface2* picture = nullptr;
  HWND window = 0;
  POINT windowAt{};
};

// Placements of the blit and the window: 1:1, enlarged, shrunk, clipped by the window and by the
// screen, and a picture whose top bytes are set (which the window never shows).
TEST_F(WindowBlits, TheWindowAndThePrimaryShowWhatTheBlitLeaves) {
  const struct {
    const char* name;
    POINT window;
    RECT dest;
    uint32_t top;
  } cases[] = {
      {"1:1", {100, 50}, {101, 50, 111, 55}, 0},
      {"enlarged over the window's edges", {100, 50}, {97, 48, 115, 58}, 0},
      {"shrunk", {100, 50}, {102, 51, 107, 54}, 0},
      {"rows doubled over the whole window", {100, 50}, {100, 50, 112, 60}, 0},
      {"partly off the screen's top left", {-4, -3}, {-6, -3, 6, 3}, 0},
      {"top bytes set", {100, 50}, {97, 48, 115, 58}, 0xAB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    placeWindow(c.window);
    fillPicture(c.top);
    blitBoth(c.dest);
    expectWindowShowsReference();
    expectPrimaryHoldsReference(c.window);
  }
}

// Pixels a blit left only in the window stay the primary's while the picture is written again,
// the window is painted over or moved, and a later blit covers part of them.
TEST_F(WindowBlits, ThePrimaryKeepsItsPixelsWhateverFollows) {
  placeWindow({100, 50});
  blitBoth({100, 50, 112, 56});
  fillPicture(0, 7);  // the picture written again
  paintWindowBlack();
  ASSERT_TRUE(MoveWindow(window, 300, 200, kWindowWidth, kWindowHeight, FALSE));
  expectPrimaryHoldsReference({100, 50});
  ASSERT_TRUE(MoveWindow(window, 100, 50, kWindowWidth, kWindowHeight, FALSE));
  blitBoth({100, 50, 112, 56});
  fillPicture(0, 11);
  blitBoth({104, 52, 108, 54});  // over part of the window: the rest is the primary's as it was
  expectWindowShowsReference();
  blitBoth({100, 50, 112, 56});
  fillPicture(0, 12);
  blitBoth({100, 50, 112, 53});  // over its top half only
  expectWindowShowsReference();
  fillPicture(0, 13);
  blitBoth({100, 50, 112, 56});
  DDBLTFX fx{};  // a fill over part of them
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x00445566;
  RECT filled{102, 51, 104, 53};
  ASSERT_EQ(DD_OK, primary->Blt(&filled, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  ASSERT_EQ(DD_OK, reference->Blt(&filled, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  expectWindowShowsReference();
  expectPrimaryHoldsReference({100, 50});
}

}  // namespace
