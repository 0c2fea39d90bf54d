// JDisplay_test.cpp - the presentation core over the simulated display driver: the mode choice
// and its fallbacks, rectangles and screen clipping, the overlay's placement, picture memory and
// the full-screen states.
#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvactivexctrl/pictor/internal/base/YCbCrSamples.h"
#include "tests/support/JDisplayTestWindow.h"

namespace {

using kvtest::DisplayTestWindow;

// Exposes the picture surface for the driver's overlay hooks.
class ProbedDisplay : public JDisplay {
 public:
  using JDisplay::JDisplay;
  // Null while there is no picture surface. The pointer is borrowed and read afresh at each call.
  IDirectDrawSurface2* picture() const { return m_picture != nullptr ? m_picture->object() : nullptr; }
  bool hasClipper() const { return m_clipper != nullptr; }
};

class JDisplayTest : public kvtest::DisplayDriverTest {};

// The tests use this through EXPECT_TRUE(a == b). EXPECT_EQ would not find it, because RECT
// belongs to the global namespace and argument lookup does not search this one.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The table removes one ability after another, and the choice drops from 5 to 1: without YUY2 it
// is 4, without colour key and stretching 3, without overlays 2, and without a driver plain GDI.
TEST_F(JDisplayTest, AutomaticModeFollowsWhatTheDriverSupports) {
  DisplayTestWindow window(0, 0, 64, 32);
  const struct {
    bool present;
    DWORD caps;
    bool yuy2;
    int expected;
  } cases[] = {
      {true, DDCAPS_BLT | DDCAPS_OVERLAY | DDCAPS_COLORKEY | DDCAPS_OVERLAYSTRETCH, true, 5},
      {true, DDCAPS_BLT | DDCAPS_OVERLAY | DDCAPS_COLORKEY | DDCAPS_OVERLAYSTRETCH, false, 4},
      {true, DDCAPS_BLT | DDCAPS_OVERLAY, true, 3},
      {true, DDCAPS_BLT, false, 2},
      {false, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    kvtest::DDrawDriver driver;
    driver.present = c.present;
    driver.caps = c.caps;
    if (!c.yuy2) driver.fourCCs.clear();
    // The driver must be in place before the display is built, because the display looks at its
    // abilities during construction.
    kvtest::setDDrawDriver(driver);
    ProbedDisplay display(window.handle);
    EXPECT_EQ(1, display.GetVideoMode());
    display.SetPictureSize(64, 32);
    EXPECT_EQ(c.expected, display.SetVideoMode(0));
    EXPECT_EQ(c.expected, display.GetVideoMode());
    EXPECT_TRUE(display.IsModeReady(c.expected));
    // Shows that the automatic choice took the highest mode available: each number above it must
    // be unsupported.
    for (int mode = c.expected + 1; mode <= 5; ++mode) EXPECT_FALSE(display.IsModeSupported(mode)) << mode;
  }
}

TEST_F(JDisplayTest, AModeThatCannotBeBuiltFallsBack) {
  DisplayTestWindow window(0, 0, 64, 32);
  {
    // The display is built while overlays exist and the driver loses them afterwards. Mode 5
    // therefore passes the support check and fails only when its objects are made, which is the
    // path that needs a fallback.
    ProbedDisplay display(window.handle);
    display.SetPictureSize(64, 32);
    kvtest::DDrawDriver noOverlay;
    noOverlay.caps = DDCAPS_BLT;  // the probe saw overlays; the draw objects made now have none
    kvtest::setDDrawDriver(noOverlay);
    EXPECT_EQ(1, display.SetVideoMode(5)) << "from GDI an overlay failure goes back to GDI";
    // The failed attempt must also release its draw object, since GDI mode needs none.
    EXPECT_EQ(0u, kvtest::ddrawObjectCounts().draws);
    EXPECT_EQ(2, display.SetVideoMode(2));
    EXPECT_EQ(2, display.SetVideoMode(4)) << "back to the former mode";
    EXPECT_TRUE(display.IsModeReady(2));
    // The error of the failed overlay stays readable although rebuilding mode 2 succeeded
    // afterwards.
    EXPECT_EQ(DDERR_NOOVERLAYHW, display.GetLastDDError());
  }
  {
    ProbedDisplay display(window.handle);
    display.SetPictureSize(20000, 32);  // wider than any surface the driver makes
    EXPECT_EQ(1, display.SetVideoMode(2));
    EXPECT_EQ(DDERR_INVALIDPARAMS, display.GetLastDDError());
    EXPECT_EQ(0u, kvtest::ddrawObjectCounts().surfaces);
    EXPECT_EQ(1, display.SetVideoMode(0)) << "automatic tries every mode, ending in GDI";
    EXPECT_EQ(DDERR_INVALIDPARAMS, display.GetLastDDError()) << "the automatic choice keeps the entry error";
  }
}

// The width is rounded up to a multiple of 64: 700 becomes 704, which is 11 times 64. The pitch is
// given in pixels, so it stays 704 when the format changes from 4 bytes per pixel to 2.
TEST_F(JDisplayTest, PictureSizeRoundsSurfacesToSixtyFourPixelsAndFallsBackToTheFormerSize) {
  DisplayTestWindow window(0, 0, 64, 32);
  ProbedDisplay display(window.handle);
  EXPECT_EQ(1, display.SetPictureSize(700, 10));
  EXPECT_EQ(704, display.GetPicturePitch());
  ASSERT_EQ(2, display.SetVideoMode(2));
  EXPECT_EQ(704, display.GetPicturePitch());
  ASSERT_EQ(3, display.SetVideoMode(3));
  EXPECT_EQ(704, display.GetPicturePitch()) << "YUY2: pitch / 2";
  // A size that cannot be built returns 0 and restores both the former size and a working surface
  // in the same mode.
  EXPECT_EQ(0, display.SetPictureSize(20000, 10));
  EXPECT_EQ(700, display.pictureWidth());
  EXPECT_EQ(3, display.GetVideoMode());
  EXPECT_TRUE(display.IsModeReady(3));
}

TEST_F(JDisplayTest, SourceAndDestinationGiveTheScales) {
  DisplayTestWindow window(0, 0, 64, 32);
  JDisplay display(window.handle);
  display.SetSourceRect(0, 0, 720, 576);
  // The source's right and bottom edges are stored one less than given. The scale divides by these
  // stored values: 1438 / 719 and 1150 / 575 are both 2.
  EXPECT_TRUE(display.sourceRect() == (RECT{0, 0, 719, 575}));
  display.SetDestRect(0, 0, 1438, 1150);
  EXPECT_DOUBLE_EQ(2.0, display.scaleX());
  EXPECT_DOUBLE_EQ(2.0, display.scaleY());
}

// The clip amounts are in window pixels and the visible source is in picture pixels, so the scale
// of 2 lies between them. In the last case the window spans 724 to 1124 on a screen 1024 wide.
// That cuts 100 pixels on the right, or 50 of the source, and leaves 150.
TEST_F(JDisplayTest, ADestinationOffTheScreenIsClipped) {
  const struct {
    int x, y;
    LONG clipX, clipY;
    RECT visibleSource;
  } cases[] = {
      {-100, 0, 100, 0, {50, 0, 200, 150}},
      {0, -60, 0, 60, {0, 30, 200, 150}},
      {1024 - 300, 768 - 100, 100, 200, {0, 0, 150, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    DisplayTestWindow window(c.x, c.y, 400, 300);
    JDisplay display(window.handle);
    display.SetSourceRect(0, 0, 201, 151);  // stored as (0, 0, 200, 150): scale 2
    display.SetDestRect(0, 0, 400, 300);
    EXPECT_EQ(c.clipX, display.clipX());
    EXPECT_EQ(c.clipY, display.clipY());
    EXPECT_TRUE(display.visibleSourceRect() == c.visibleSource)
        << display.visibleSourceRect().left << " " << display.visibleSourceRect().top << " "
        << display.visibleSourceRect().right << " " << display.visibleSourceRect().bottom;
    // Setting the destination has already worked out the placement, so a repeat without a move
    // reports no change.
    EXPECT_EQ(0, display.UpdatePlacement()) << "nothing moved";
  }
}

// The driver wants screen coordinates, so the destination is shifted by the window's position: (0,
// 0, 200, 100) at (100, 50) becomes (100, 50, 300, 150).
TEST_F(JDisplayTest, OverlayFollowsTheWindowAndHidesOffTheScreen) {
  DisplayTestWindow window(100, 50, 200, 100);
  ProbedDisplay display(window.handle);
  display.SetPictureSize(200, 100);
  ASSERT_EQ(4, display.SetVideoMode(4));
  display.SetColorKey(0x00123456);
  display.SetSourceRect(0, 0, 201, 101);
  display.SetDestRect(0, 0, 200, 100);
  display.ShowOverlay();
  kvtest::DDrawOverlay overlay = kvtest::ddrawOverlayOf(display.picture());
  EXPECT_TRUE(overlay.shown);
  EXPECT_TRUE(overlay.dest == (RECT{100, 50, 300, 150}));
  EXPECT_EQ(0x00123456u, overlay.destKey.dwColorSpaceLowValue);
  EXPECT_FALSE(display.overlayHidden());

  MoveWindow(window.handle, 300, 60, 200, 100, FALSE);
  // Moving the window does not move the overlay by itself. The display has to be asked, and 1
  // reports that the placement changed.
  EXPECT_EQ(1, display.UpdatePlacement());
  EXPECT_TRUE(display.visibleScreenRect() == (RECT{300, 60, 500, 160}));

  // Copies, because the next placement could overwrite the originals. Once the window is off the
  // screen, the overlay is hidden but the last visible rectangles remain instead of becoming
  // empty.
  const RECT keptSource = display.visibleSourceRect(), keptDest = display.visibleDestRect();
  MoveWindow(window.handle, -2000, 60, 200, 100, FALSE);
  display.UpdatePlacement();
  EXPECT_TRUE(display.overlayHidden());
  EXPECT_FALSE(kvtest::ddrawOverlayOf(display.picture()).shown);
  EXPECT_TRUE(display.visibleSourceRect() == keptSource);
  EXPECT_TRUE(display.visibleDestRect() == keptDest);
}

TEST_F(JDisplayTest, GdiPaintsThePictureIntoTheWindow) {
  DisplayTestWindow window(0, 0, 64, 4);
  JDisplay display(window.handle);
  display.SetPictureSize(64, 4);
  // One more than the picture each way, so that the stored edges are 64 and 4 and the scale is
  // exactly 1. Only then can the pixels be compared one to one.
  display.SetSourceRect(0, 0, 65, 5);
  display.SetDestRect(0, 0, 64, 4);
  std::vector<uint32_t> picture(64 * 4);
  // Red rises by 1 per column, green by 2 and blue by 3, with the row added to blue. Swapped
  // channels or shifted rows therefore show. The largest blue is 63 * 3 + 3 = 192, so nothing
  // carries into green.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0x00010203u * static_cast<uint32_t>(i % 64) + (i / 64);
  display.PaintPicture(picture.data());
  int width = 0;
  const std::vector<uint32_t> shown = window.pixels(&width);
  ASSERT_EQ(64, width);
  EXPECT_EQ(picture, shown);
}

TEST_F(JDisplayTest, PictureMemoryIsReadWrittenAndFilledPerFormat) {
  DisplayTestWindow window(0, 0, 64, 2);
  JDisplay display(window.handle);
  display.SetPictureSize(64, 2);
  ASSERT_EQ(2, display.SetVideoMode(2));
  // The fill colour has red in its low byte while the surface has blue there, so 0x00332211 must
  // read back as 0x00112233.
  display.FillPicture(0x00332211);  // 0x00BBGGRR
  std::vector<uint32_t> rgb(64 * 2);
  display.ReadPicture(rgb.data());
  EXPECT_EQ(std::vector<uint32_t>(64 * 2, 0x00112233u), rgb);
  std::vector<uint32_t> written(64 * 2);
  // The largest value is 127 * 7919 = 1005713, which fits in 24 bits, so the unused top byte stays
  // 0.
  for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint32_t>(i * 7919);
  display.WritePicture(written.data());
  display.ReadPicture(rgb.data());
  EXPECT_EQ(written, rgb);

  ASSERT_EQ(3, display.SetVideoMode(3));
  display.FillPicture(0x000000FF);
  std::vector<uint16_t> yuy2(64 * 2);
  display.ReadPicture(yuy2.data());
  const uint16_t y = rgbToY(255, 0, 0);
  // In YUY2 each 16-bit pixel has its luma in the low byte, and the high byte alternates between
  // Cb and Cr. Red gives 81 with 90 in even pixels and 81 with 240 in odd ones. Pixel 126 is even
  // and lies in the second row, so it must equal pixel 0.
  EXPECT_EQ(y | rgbToCb(255, 0, 0) << 8, yuy2[0]);
  EXPECT_EQ(y | rgbToCr(255, 0, 0) << 8, yuy2[1]);
  EXPECT_EQ(yuy2[0], yuy2[126]);
}

TEST_F(JDisplayTest, FullScreenOnAWindowAndOnTheScreen) {
  DisplayTestWindow control(10, 10, 64, 32);
  DisplayTestWindow full(0, 0, 1024, 768);
  {
    JDisplay display(control.handle);
    EXPECT_EQ(2, display.FullScreenOn(full.handle, 2, 0, 800, 600, 0)) << "GDI takes the size only";
    // The second request asks for state 1 but gets the current state, 2. Full screen has to be
    // left before another state can be entered.
    EXPECT_EQ(2, display.FullScreenOn(full.handle, 1, 0, 0, 0, 0)) << "already in full screen";
    display.FullScreenOff();
    EXPECT_EQ(0, display.GetFullScreenState());
  }
  ProbedDisplay display(control.handle);
  display.SetPictureSize(64, 32);
  ASSERT_EQ(2, display.SetVideoMode(2));
  // State 2 with flipping switches the display to 800 x 600 and shows the picture by exchanging
  // buffers, so there is no clipper. State 1, at the end of the test, leaves the size at 0 and
  // does have one.
  EXPECT_EQ(2, display.FullScreenOn(full.handle, 2, 1, 800, 600, 0));
  EXPECT_EQ(1, display.GetFlip()) << "mode 2 flips through the primary's back buffers";
  EXPECT_EQ(full.handle, display.GetWindow());
  EXPECT_FALSE(display.hasClipper());
  int32_t mode = 0;
  display.GetCurrentDisplayMode(&mode);
  EXPECT_EQ(static_cast<int32_t>(packDisplayMode(800, 600, 32)), mode);
  display.FullScreenOff();
  // Gives the display its own window back, since it was bound to the full-screen one. Mode 2 must
  // be ready again without another SetVideoMode.
  display.SetWindow(control.handle);
  EXPECT_EQ(0, display.GetFullScreenState());
  EXPECT_EQ(0, display.GetFlip());
  EXPECT_EQ(2, display.GetVideoMode());
  EXPECT_TRUE(display.IsModeReady(2));

  // A refusal must undo the work already done: it returns 0, keeps the error and leaves the former
  // mode usable.
  EXPECT_EQ(0, display.FullScreenOn(full.handle, 2, 0, 123, 45, 0)) << "a mode the driver lacks is refused";
  EXPECT_EQ(DDERR_INVALIDMODE, display.GetLastDDError());
  EXPECT_EQ(2, display.GetVideoMode());
  EXPECT_TRUE(display.IsModeReady(2)) << "rebuilt on the former window";

  EXPECT_EQ(1, display.FullScreenOn(full.handle, 1, 0, 0, 0, 0));
  EXPECT_TRUE(display.hasClipper());
  display.FullScreenOff();
}

TEST_F(JDisplayTest, DisplayModesAreListedOnlyWithADriver) {
  DisplayTestWindow window(0, 0, 64, 32);
  JDisplay display(window.handle);
  display.EnumDisplayModes();
  ASSERT_EQ(4, display.displayModes().size());
  EXPECT_EQ(packDisplayMode(1024, 768, 32), displayModeAt(display.displayModes(), 3));

  kvtest::DDrawDriver none;
  none.present = false;
  kvtest::setDDrawDriver(none);
  // A new display is needed because the first one was built with the driver present.
  JDisplay without(window.handle);
  without.EnumDisplayModes();
  EXPECT_EQ(0, without.displayModes().size());
  // Starts at 0 so that the -1, which reports that there is no display mode, is seen to be written
  // by the call.
  int32_t mode = 0;
  without.GetCurrentDisplayMode(&mode);
  EXPECT_EQ(-1, mode);
  EXPECT_EQ(1, without.SetVideoMode(0));
}

}  // namespace
