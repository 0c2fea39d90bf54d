// DDObjects_test.cpp - the display driver holders: failures thrown with the call's name, the
// attached-surface walk, locking, filling and the display-mode list.
#include "kvactivexctrl/pictor/internal/presentation/DDObjects.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kvactivexctrl/pictor/internal/presentation/DisplayModes.h"
#include "platform/ddraw/test_hooks.h"
#include "tests/support/LogCapture.h"

namespace {

// Counts the driver's live objects around each test, so a draw object, surface or clipper that a
// wrapper fails to release shows up even in a test about something else. The default driver is
// restored on both sides because several tests replace it. The locals of a test are gone when
// TearDown counts, but anything made with new must be deleted in the test itself.
class DDObjects : public testing::Test {
 protected:
  void SetUp() override {
    kvtest::setDDrawDriver({});
    before = kvtest::ddrawObjectCounts();
  }
  void TearDown() override {
    kvtest::setDDrawDriver({});
    const kvtest::DDrawObjectCounts after = kvtest::ddrawObjectCounts();
    EXPECT_EQ(before.draws, after.draws);
    EXPECT_EQ(before.surfaces, after.surfaces);
    EXPECT_EQ(before.clippers, after.clippers);
  }
  kvtest::DDrawObjectCounts before{};
};

// The name and code of what `action` throws, or "" when it throws nothing.
template <class Action>
std::pair<std::string, HRESULT> thrownBy(Action action) {
  try {
    action();
  } catch (const JDDException& error) {
    // Copies the text into a string while the exception still exists, since its own storage goes
    // when the handler ends.
    return {error.text(), error.code()};
  }
  return {"", DD_OK};
}

// Follows the order the driver demands: an exclusive cooperative level first, then a display mode.
// Each step is also tried too early or with incomplete flags, to check which call's name and code
// the exception carries.
TEST_F(DDObjects, DrawObjectReportsAMissingDriverAndOtherwiseReadsItsCaps) {
  kvtest::DDrawDriver none;
  none.present = false;
  kvtest::setDDrawDriver(none);
  EXPECT_EQ(std::make_pair(std::string("DirectDrawCreate"), DDERR_NODIRECTDRAWHW), thrownBy([] { JDraw2 draw; }));

  kvtest::setDDrawDriver({});
  auto* draw = new JDraw2;
  EXPECT_EQ(364u, draw->caps().dwSize);
  EXPECT_TRUE(draw->caps().dwCaps & DDCAPS_OVERLAY);
  // The exclusive flag alone is refused. The same window value of 0 is accepted further down once
  // the full-screen flag is added, so it is the flags that decide.
  EXPECT_EQ(std::make_pair(std::string("SetCooperativeLevel"), DDERR_INVALIDPARAMS),
            thrownBy([&] { draw->setCooperativeLevel(0, DDSCL_EXCLUSIVE); }));
  EXPECT_EQ(std::make_pair(std::string("SetDisplayMode"), DDERR_NOEXCLUSIVEMODE),
            thrownBy([&] { draw->setDisplayMode(800, 600, 0, 16, 0); }));
  draw->setCooperativeLevel(0, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  draw->setDisplayMode(800, 600, 0, 16, 0);  // refresh before bits: the wrapper reorders them
  JSurfaceDesc mode;
  draw->getDisplayMode(&mode);
  EXPECT_EQ(800u, mode.width());
  // Would read 0 if the refresh rate and the bit depth were passed on in the wrong order.
  EXPECT_EQ(16u, mode.pixelFormat().dwRGBBitCount);
  draw->waitForVerticalBlank(DDWAITVB_BLOCKBEGIN, 0);
  // Has to happen before TearDown, which compares the number of live draw objects.
  delete draw;
}

// Both constructors throw after the draw object exists, and the fixture's counts then show that no
// surface remains. Setting the cooperative level between them removes the first cause, so the
// second failure can only come from the pixel format.
TEST_F(DDObjects, FailedPrimaryCreationThrowsAndLeavesNothingBehind) {
  JDraw2 draw;  // no cooperative level set: the driver refuses surfaces
  EXPECT_EQ(std::make_pair(std::string("CreateSurface"), DDERR_NOCOOPERATIVELEVELSET),
            thrownBy([&] { JPrimarySurface2 primary(draw, 2); }));
  draw.setCooperativeLevel(0, DDSCL_NORMAL);
  JSurfaceDesc lacking;
  lacking.setCaps(DDSCAPS_OVERLAY);
  lacking.setSize(16, 16);
  JPixelFormat uyvy;
  uyvy.addFlags(DDPF_FOURCC);
  uyvy.setFourCC(kvMakeFourCC('U', 'Y', 'V', 'Y'));
  lacking.setPixelFormat(uyvy);
  EXPECT_EQ(std::make_pair(std::string("CreateSurface"), DDERR_INVALIDPIXELFORMAT),
            thrownBy([&] { JOffScreenSurface2 overlay(draw, &lacking); }));
}

// The two members are needed together: a surface visited twice would raise calls but leave the
// size of seen unchanged.
struct Walk {
  std::set<IDirectDrawSurface2*> seen;
  int calls = 0;
};

HRESULT countSurface(JSurface2* surface, DDSURFACEDESC*, void* context) {
  auto* walk = static_cast<Walk*>(context);
  ++walk->calls;
  walk->seen.insert(surface->object());
  // 1 is DDENUMRET_OK, which asks for the next surface; 0 would end the walk after the first.
  return 1;
}

// A primary with two back buffers forms a ring, so following attachments leads back to the start.
// The walk must stop there: three calls for three different surfaces, the primary among them. The
// log has four attached-surface lines, so its lines do not count the callbacks.
TEST_F(DDObjects, AttachedWalkVisitsEachSurfaceOfAFlipChainOnce) {
  ScopedLogCapture log;
  JDraw2 draw;
  draw.setCooperativeLevel(0, DDSCL_NORMAL);
  JPrimarySurface2 primary(draw, 2);
  JSurface2 back;
  primary.getAttachedBackBuffer(back);
  Walk walk;
  primary.enumAttached(countSurface, &walk);
  EXPECT_EQ(3, walk.calls);
  EXPECT_EQ(3u, walk.seen.size());
  EXPECT_TRUE(walk.seen.count(primary.object()));
  EXPECT_TRUE(walk.seen.count(back.object()));
  EXPECT_EQ(1u, log->linesContaining("Primary:").size());
  EXPECT_EQ(4u, log->linesContaining("Attached Surface:").size());
}

TEST_F(DDObjects, FlipOfABackBufferThrows) {
  JDraw2 draw;
  draw.setCooperativeLevel(0, DDSCL_NORMAL);
  JPrimarySurface2 primary(draw, 1);
  JSurface2 back;
  primary.getAttachedBackBuffer(back);
  EXPECT_EQ(std::make_pair(std::string("Flip"), DDERR_NOTFLIPPABLE), thrownBy([&] { back.flip(0); }));
  // Runs outside thrownBy, so an exception here fails the test. It shows that the chain can flip
  // and that only starting from the back buffer is refused.
  primary.flip(DDFLIP_WAIT);
}

// The fill covers columns 3 to 5 of a 6 x 3 surface, which leaves columns 0 to 2 as an untouched
// control. It runs before the busy driver is installed, so the retries concern the lock alone.
TEST_F(DDObjects, LockRetriesWhileDrawingAndFillWritesThePixels) {
  JDraw2 draw;
  draw.setCooperativeLevel(0, DDSCL_NORMAL);
  JSurfaceDesc desc;
  desc.setCaps(DDSCAPS_OFFSCREENPLAIN);
  desc.setSize(6, 3);
  JPixelFormat rgb16;
  rgb16.addFlags(DDPF_RGB);
  rgb16.setRGB(16, 0xF800, 0x07E0, 0x001F, 0);
  desc.setPixelFormat(rgb16);
  JOffScreenSurface2 surface(draw, &desc);
  RECT right{3, 0, 6, 3};
  surface.fill(0x1234, &right);
  kvtest::DDrawDriver busy;
  busy.stillDrawingLocks = 3;
  kvtest::setDDrawDriver(busy);
  {
    SurfaceLock lock(surface);
    // Six pixels of 2 bytes each give a pitch of 12. In pixel16 the row comes first: (2, 2) lies
    // just left of the filled part and (2, 3) is its first column.
    EXPECT_EQ(12, lock.pitch());
    EXPECT_EQ(0u, *lock.pixel16(2, 2));
    EXPECT_EQ(0x1234u, *lock.pixel16(2, 3));
    // While the guard holds the surface, a second lock and a fill are refused at once with the
    // busy code. Only the still-drawing answer is retried.
    EXPECT_EQ(std::make_pair(std::string("Lock"), DDERR_SURFACEBUSY), thrownBy([&] {
                JSurfaceDesc again;
                surface.lock(&again, nullptr, 0);
              }));
    EXPECT_EQ(std::make_pair(std::string("Blt"), DDERR_SURFACEBUSY), thrownBy([&] { surface.fill(0, nullptr); }));
  }
  // Unlock returns its code instead of throwing, unlike lock.
  EXPECT_EQ(DDERR_NOTLOCKED, surface.unlock(nullptr));  // the guard unlocked it
  // The right edge of 7 is one past the surface's width of 6.
  RECT outside{0, 0, 7, 1};
  EXPECT_EQ(std::make_pair(std::string("Blt"), DDERR_INVALIDRECT),
            thrownBy([&] { surface.blt(surface, &outside, nullptr, 0); }));
  EXPECT_EQ(std::make_pair(std::string("BltFx"), DDERR_INVALIDPARAMS),
            thrownBy([&] { surface.bltFx(nullptr, nullptr, nullptr, nullptr, DDBLT_COLORFILL); }));
}

// A refused window leaves the clipper with none, and the caller has to look at the returned code
// because no exception comes. The clipper can still be attached to the primary in that state.
TEST_F(DDObjects, ClipperReturnsTheWindowResultWithoutThrowing) {
  JDraw2 draw;
  draw.setCooperativeLevel(0, DDSCL_NORMAL);
  JClipper clipper(draw);
  EXPECT_EQ(DDERR_INVALIDPARAMS, clipper.setWindow(0x7777));
  EXPECT_EQ(0u, clipper.getWindow());
  JPrimarySurface2 primary(draw, 0);
  primary.setClipper(clipper);
}

TEST_F(DDObjects, DisplayModesAreCollectedAsPackedWords) {
  ScopedLogCapture log;
  JDraw2 draw;
  JModeList modes;
  draw.enumDisplayModes(&modes, collectDisplayMode);
  ASSERT_EQ(4, modes.size());
  EXPECT_EQ(packDisplayMode(640, 480, 16), displayModeAt(modes, 0));
  // The width sits above bit 20, the height above bit 8 and the depth in the low byte: 0x400,
  // 0x300 and 0x20 join to 0x40030020.
  EXPECT_EQ(0x40030020u, displayModeAt(modes, 3));  // 1024 x 768 x 32
  // The log is counted before the filtered enumeration, which uses the same callback and could add
  // lines.
  EXPECT_EQ(3u, log->linesContaining("support overlay").size());
  EXPECT_EQ(1u, log->linesContaining("800 600 32 :").size());

  // Only the size is set, so modes of 800 x 600 match whatever their depth. They go into a list of
  // their own, which keeps the count at 2.
  JSurfaceDesc filter;
  filter.setSize(800, 600);
  JModeList some;
  draw.enumDisplayModesWithDesc(&filter, &some, collectDisplayMode);
  EXPECT_EQ(2, some.size());
}

}  // namespace
