// Full screen through the loaded control: in a window and on the screen and back, the zoom while
// in full screen, refusals, and the input the full-screen window passes to the control.
#include <gtest/gtest.h>

#include "platform/ddraw/test_hooks.h"
#include "platform/user/user.h"
#include "tests/kvactivexctrl/pictor/LiveVideoControlTest.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"

namespace {

// Switches the control into full screen and back and checks what moves with it: the output window,
// the text windows, the zoom, the display mode and running video. Mode 1 uses a window over the
// desktop and mode 2 takes the display through DirectDraw. The full-screen window is found by its
// class name, since the tests hold no handle to it. Each way in has to be undone, by FullScreenOff
// or by destroying the control, so the fixture leaves full screen before it puts the display
// driver back.
constexpr DISPID kKeyDownEvent = 4;
constexpr DISPID kMouseMoveEvent = 16;

class FullScreenTest : public PictorControlTest {
 protected:
  // The order matters: full screen is left while the control and its display driver still exist.
  // Tests that have already left get a refusal here, which is ignored, and dual is null if no
  // control was created.
  void TearDown() override {
    LONG ignored = 0;
    if (dual != nullptr) dual->FullScreenOff(&ignored);
    kvtest::setDDrawDriver(kvtest::DDrawDriver{});
    PictorControlTest::TearDown();
  }
  // Starts from -7, which is none of the expected answers, so a result that was not written is
  // noticed.
  LONG on(SHORT mode, LONG flip = 0, SHORT width = 0, SHORT height = 0, SHORT rate = 0) {
    LONG result = -7;
    EXPECT_EQ(S_OK, dual->FullScreenOn(mode, flip, width, height, rate, &result));
    return result;
  }
  LONG off() {
    LONG result = -7;
    EXPECT_EQ(S_OK, dual->FullScreenOff(&result));
    return result;
  }
  SHORT state() {
    SHORT value = -7;
    dual->IsFullScreen(&value);
    return value;
  }
  LONG zoom() {
    LONG value = -7;
    dual->get_VideoZoom(&value);
    return value;
  }
  // The answer packs width << 20, height << 8 and the bits per pixel into one number.
  LONG displayMode() {
    BSTR command = SysAllocString(u"actualdisplaymode");
    LONG mode = 0;
    dual->GetInfo(command, &mode);
    SysFreeString(command);
    return mode;
  }
  static HWND fullScreenWindow() { return FindWindowA("KV_FULLSCREEN", nullptr); }
};

TEST_F(FullScreenTest, RefusesBadModesAndSecondCalls) {
  activate();
  // Only 1 and 2 are modes; 4 is the answer to a bad argument.
  EXPECT_EQ(4, on(3));
  EXPECT_EQ(4, on(0));
  EXPECT_EQ(19, off()) << "not in full screen";
  EXPECT_EQ(0, on(1));
  // A second call is refused with 18 whichever mode it names, so a host has to leave before it can
  // change modes.
  EXPECT_EQ(18, on(1));
  EXPECT_EQ(18, on(2));
  EXPECT_EQ(0, off());
  EXPECT_EQ(19, off());
}

TEST_F(FullScreenTest, WithoutAControlWindowIsRefused) {
  site(true);
  EXPECT_EQ(18, on(1));
  EXPECT_EQ(0u, fullScreenWindow());
}

TEST_F(FullScreenTest, AnotherFullScreenWindowIsRefused) {
  activate();
  // Registers a window class of the same name under another module handle, to stand for a
  // full-screen window that this control did not open.
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = 0x5800;
  wc.lpszClassName = "KV_FULLSCREEN";
  ASSERT_NE(0, RegisterClassExA(&wc));
  const HWND other = CreateWindowExA(0, "KV_FULLSCREEN", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0x5800, nullptr);
  EXPECT_EQ(18, on(1));
  // A class cannot be unregistered while one of its windows exists, so the window goes first.
  DestroyWindow(other);
  UnregisterClassA("KV_FULLSCREEN", 0x5800);
}

TEST_F(FullScreenTest, InAWindowAndBackRestoresTheZoom) {
  activate();
  // 0 differs from the best fit of 1 that full screen sets, so the restored value can be told from
  // the forced one.
  dual->put_VideoZoom(0);
  ASSERT_EQ(0, on(1));
  EXPECT_EQ(1, state());
  const HWND screen = fullScreenWindow();
  ASSERT_NE(0u, screen);
  EXPECT_TRUE(IsWindowVisible(screen));
  RECT covered{};
  GetWindowRect(screen, &covered);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), covered.right);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), covered.bottom);
  EXPECT_EQ(1, zoom()) << "full screen starts with the best fit";
  LONG output = 0;
  dual->GetWindow(&output);
  EXPECT_EQ(static_cast<LONG>(screen), output);

  ASSERT_EQ(0, off());
  EXPECT_EQ(0, state());
  EXPECT_EQ(0, zoom()) << "the zoom of before";
  EXPECT_FALSE(IsWindow(screen));
  dual->GetWindow(&output);
  EXPECT_EQ(static_cast<LONG>(window()), output);
}

TEST_F(FullScreenTest, ZoomChosenInFullScreenStays) {
  activate();
  ASSERT_EQ(0, on(1));
  // A zoom set by the host during full screen replaces the saved one, so leaving does not go back
  // to the earlier value.
  dual->put_VideoZoom(2);
  EXPECT_EQ(2, zoom());
  ASSERT_EQ(0, off());
  EXPECT_EQ(2, zoom());
}

TEST_F(FullScreenTest, OnTheScreenTakesItsOwnDisplayMode) {
  activate();
  dual->put_VideoMode(2);
  ASSERT_EQ(0, on(2));
  EXPECT_EQ(2, state());
  // (800 << 20) + (600 << 8) + 32 is 838860800 + 153600 + 32 = 839014432.
  EXPECT_EQ((800 << 20) + (600 << 8) + 32, displayMode()) << "800 x 600 when the host names no size";
  ASSERT_EQ(0, off());
  EXPECT_EQ(0, state());
  // The display mode of full screen is separate, so the video mode the host chose is still 2.
  EXPECT_EQ(2, [&] {
    LONG mode = 0;
    dual->get_VideoMode(&mode);
    return mode;
  }());
}

TEST_F(FullScreenTest, RefusedDisplayChangeReturnsToTheWindow) {
  activate();
  dual->put_VideoMode(2);
  const LONG result = on(2, 0, 1024, 0, 75);  // a height of 0 is passed unchanged: no such mode
  EXPECT_NE(0, result);
  EXPECT_EQ(0, state());
  EXPECT_EQ(0u, fullScreenWindow()) << "the full-screen window is gone again";
  // 3 is the zoom of a control whose host has set none, so the best fit of the failed attempt has
  // not stuck.
  EXPECT_EQ(3, zoom()) << "the zoom is untouched";
  EXPECT_EQ(0, on(1)) << "full screen can be entered afterwards";
}

TEST_F(FullScreenTest, InputReachesTheControlAsEvents) {
  activate();
  ASSERT_EQ(0, on(1));
  const HWND screen = fullScreenWindow();
  // Eight moves with one in four passed on make the two events expected below.
  for (int move = 0; move < 8; ++move) SendMessageA(screen, WM_MOUSEMOVE, 0, MAKELPARAM(move, move));
  SendMessageA(screen, WM_KEYDOWN, 'K', 0);
  SendMessageA(screen, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(screen)) << "only FullScreenOff closes the window";
  pumpFor(100);
  EXPECT_EQ(2u, delivered(kMouseMoveEvent).size()) << "every fourth move reaches the control window";
  ASSERT_EQ(1u, delivered(kKeyDownEvent).size());
  // 75 is the key code of 'K'.
  EXPECT_EQ(u"75", delivered(kKeyDownEvent)[0].arguments);

  EXPECT_EQ(0, off());
}

}  // namespace

namespace {

TEST_F(FullScreenTest, TextWindowsAndAShownSourceMoveAlong) {
  activate();
  BSTR address = SysAllocString(u"jstream://434343");
  LONG id = -1;
  dual->AddSource(address, &id);
  SysFreeString(address);
  ASSERT_NE(-1, id);
  LONG result = -1;
  dual->SetActiveSourceId(id, &result);
  dual->put_DecoderMode(1);
  BSTR text = SysAllocString(u"Camera 1");
  LONG textId = -1;
  dual->TextOut(text, 5, 5, 0, 0xFFFFFF, &textId);
  SysFreeString(text);
  ASSERT_NE(-1, textId);
  const HWND label = static_cast<HWND>(textId);
  EXPECT_EQ(window(), GetParent(label));

  // The second pass also shows that leaving mode 1 restored enough to enter again. No zoom is set
  // by hand, so each return has to bring back 3.
  for (SHORT mode : {1, 2}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(0, on(mode));
    // The text window keeps its handle and gets a new parent, so the id the host holds stays
    // valid.
    EXPECT_EQ(fullScreenWindow(), GetParent(label));
    EXPECT_EQ(1, zoom());
    ASSERT_EQ(0, off());
    EXPECT_EQ(window(), GetParent(label));
    EXPECT_EQ(3, zoom());
  }
}

}  // namespace

namespace {

using LiveFullScreenTest = LiveVideoControlTest;

TEST_F(LiveFullScreenTest, LiveVideoMovesToTheScreenAndBack) {
  // A fatal assertion inside the helper ends just the helper; this wrapper makes the test stop as
  // well.
  ASSERT_NO_FATAL_FAILURE(startLiveVideo());
  ASSERT_TRUE(showsPicture(window()));
  LONG result = -7;
  dual->FullScreenOn(1, 0, 0, 0, 0, &result);
  ASSERT_EQ(0, result);
  EXPECT_EQ(2, running()) << "the display runs again after the move";
  const HWND screen = FindWindowA("KV_FULLSCREEN", nullptr);
  ASSERT_NE(0u, screen);
  EXPECT_TRUE(showsPicture(screen)) << "the picture is drawn on the full-screen window";
  dual->FullScreenOff(&result);
  ASSERT_EQ(0, result);
  EXPECT_EQ(2, running());
  EXPECT_FALSE(IsWindow(screen));
}

}  // namespace

namespace {

TEST_F(FullScreenTest, AControlDestroyedInFullScreenGivesTheScreenBack) {
  activate();
  dual->put_VideoMode(2);
  ASSERT_EQ(0, on(2));
  const HWND screen = fullScreenWindow();
  ASSERT_NE(HWND{0}, screen);
  // FullScreenOff is left out on purpose: destroying the control window must close the full-screen
  // window and release its DirectDraw objects by itself.
  deactivate();  // WM_DESTROY tears the control down
  EXPECT_FALSE(IsWindow(screen));
  EXPECT_EQ(HWND{0}, fullScreenWindow());
  EXPECT_EQ(0u, kvtest::ddrawObjectCounts().draws) << "the display and its mode are given back";
  EXPECT_EQ(0u, kvtest::ddrawObjectCounts().surfaces);
}

}  // namespace
