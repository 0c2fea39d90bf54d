// screen_test.cpp - the layer's windows on a real X display: pictures read back from the X
// server, input sent with xdotool, the close request, full screen, and no display with
// KV_SCREEN=none. Without a display (or with KV_SCREEN=none) the display cases skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/test_hooks.h"
#include "platform/user/input.h"
#include "platform/user/screen.h"
#include "platform/user/test_hooks.h"
#include "platform/user/user.h"
#include "tests/support/XScreen.h"

namespace {

// The ScreenTest cases make windows through the Win32 calls and look at them from outside, through
// a separate X connection, so the pictures compared are those the X server holds. A case typically
// makes and paints a window, finds its X window by title, then pumps messages until the expected
// picture, message or size turns up or the time limit passes. The window procedure logs messages
// into the global `received`, which arrival searches and SetUp clears. The last test stands
// outside the fixture because it needs the screen turned off.
constexpr HINSTANCE kInstance = 0x5300;
constexpr DWORD kWaitMs = 5000;

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Global because the window procedure is a plain function without access to the fixture.
std::vector<Received> received;

LRESULT record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the default handling, so a message is on record even when that handling destroys
  // the window, as with WM_CLOSE.
  received.push_back({hwnd, message, wParam, lParam});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool screenOff() {
  // Only the exact value "none" turns the screen off; an unset variable leaves it on.
  const char* const choice = std::getenv("KV_SCREEN");
  return choice != nullptr && std::string_view(choice) == "none";
}

// A picture whose every pixel differs from its neighbours', with `seed` telling pictures apart.
std::vector<uint32_t> pattern(int width, int height, uint32_t seed) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Red follows x, green follows y and blue the seed: with seed 1 the pixel at x 3, y 2 is
  // 0x0C0825. Red and green repeat every 64 pixels, while blue is the same over the whole picture,
  // 37 for seed 1 and 74 for seed 2.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          (static_cast<uint32_t>(x * 4) & 0xFF) << 16 | (static_cast<uint32_t>(y * 4) & 0xFF) << 8 | (seed * 37 & 0xFF);
  return pixels;
}

// Draws `pixels` (width x height, top row first) stretched over the client area of `hwnd`.
void paint(HWND hwnd, const std::vector<uint32_t>& pixels, int width, int height, int toWidth, int toHeight) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height marks the rows as running from the top down; a positive one would turn the
  // picture upside down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC dc = GetDC(hwnd);
  // A failed ASSERT returns from this function only: the test is marked as failed, but its body
  // goes on.
  ASSERT_NE(0u, dc);
  StretchDIBits(dc, 0, 0, toWidth, toHeight, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(hwnd, dc);
}

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip or failure here keeps the test body from running, but TearDown still runs, so it has
    // to cope with an empty window list.
    if (screenOff() || !kvuser::screenInUse()) GTEST_SKIP() << "no display is used";
    ASSERT_TRUE(x.isOpen());
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style the second press of a double click would arrive as another
    // WM_LBUTTONDOWN, and the input test waits for WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = record;
    wc.hInstance = kInstance;
    wc.lpszClassName = u"ScreenTestWindow";
    ASSERT_NE(0, RegisterClassExW(&wc));
    received.clear();
  }

  void TearDown() override {
    // Windows go in the order they were made, so a parent takes its children with it and IsWindow
    // skips them afterwards. The class is unregistered last, as that fails while a window of it
    // exists.
    for (const HWND hwnd : windows)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    UnregisterClassW(u"ScreenTestWindow", kInstance);
  }

  HWND make(const char16_t* title, DWORD style, RECT r, HWND parent = 0) {
    // The rectangle holds edges, the call wants a size: {40, 30, 240, 180} becomes 200 x 150 at
    // 40, 30. For a child the position is relative to the parent's client area.
    const HWND hwnd = CreateWindowExW(0, u"ScreenTestWindow", title, style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, parent, 0, kInstance, nullptr);
    EXPECT_NE(0u, hwnd);
    windows.push_back(hwnd);
    return hwnd;
  }

  // The X window titled `title`, waiting for it to map.
  unsigned long shownAs(const std::string& title) {
    unsigned long window = 0;
    // The condition stores what it finds, so the result is the window, or 0 when the time ran out.
    kvtest::pumpMessagesUntil([&] { return (window = x.find(title)) != 0; }, kWaitMs);
    return window;
  }

  // Waits until the X window shows `expected` and returns what it last showed.
  std::vector<uint32_t> showing(unsigned long window, const std::vector<uint32_t>& expected) {
    std::vector<uint32_t> seen;
    int width = 0, height = 0;
    // Keeps the latest picture even when it never matches, so that the caller's comparison fails
    // on what was really shown.
    kvtest::pumpMessagesUntil([&] { return (seen = x.image(window, &width, &height)) == expected; }, kWaitMs);
    return seen;
  }

  // Waits for a message of `hwnd` and returns it; message 0 when none came.
  Received arrival(HWND hwnd, UINT message) {
    Received found{0, 0, 0, 0};
    // The whole log is searched, so a message from before the call counts too; a case that needs a
    // new one must clear `received` first. The loop does not stop at a match, so the latest one is
    // returned.
    kvtest::pumpMessagesUntil(
        [&] {
          for (const Received& r : received)
            if (r.hwnd == hwnd && r.message == message) found = r;
          return found.message != 0;
        },
        kWaitMs);
    return found;
  }

  static void xdotool(const std::string& arguments) {
    // Any exit status but 0 fails the test, including the shell's when xdotool is not installed.
    ASSERT_EQ(0, std::system(("xdotool " + arguments).c_str())) << arguments;
  }

  kvtest::XScreen x;
  std::vector<HWND> windows;
};

TEST_F(ScreenTest, APaintedWindowAndItsChildShowPixelForPixel) {
  // Made without WS_VISIBLE and painted before it is shown, so the picture has to be kept in
  // memory and appear once the window maps.
  const HWND top = make(u"screen test picture", WS_OVERLAPPED, {40, 30, 240, 180});
  const HWND child = make(u"", WS_CHILD | WS_VISIBLE, {30, 20, 90, 60}, top);
  const std::vector<uint32_t> back = pattern(200, 150, 1), front = pattern(60, 40, 2);
  paint(top, back, 200, 150, 200, 150);
  paint(child, front, 60, 40, 60, 40);
  ShowWindow(top, SW_SHOW);
  const unsigned long window = shownAs("screen test picture");
  ASSERT_NE(0u, window) << "no X window of that title";
  const kvtest::XPlace place = x.place(window);
  EXPECT_EQ(200, place.width);
  EXPECT_EQ(150, place.height);
  std::vector<uint32_t> expected = back;
  // The child covers 60 x 40 pixels from 30, 20, so its first pixel replaces index 20 * 200 + 30 =
  // 4030 of the parent's picture.
  for (int y = 0; y < 40; ++y)
    for (int col = 0; col < 60; ++col) expected[static_cast<size_t>(20 + y) * 200 + 30 + col] = front[y * 60 + col];
  EXPECT_EQ(expected, showing(window, expected));

  ShowWindow(child, SW_HIDE);
  UpdateWindow(top);
  // With the child hidden, the parent's paint has to reach the area the child covered as well.
  paint(top, back, 200, 150, 200, 150);
  EXPECT_EQ(back, showing(window, back)) << "a hidden child leaves the picture";
  ShowWindow(top, SW_HIDE);
  // find accepts viewable windows only, so a hidden window counts as gone even if the X window
  // still exists.
  EXPECT_TRUE(kvtest::pumpMessagesUntil([&] { return x.find("screen test picture") == 0; }, kWaitMs));
}

TEST_F(ScreenTest, PaintingFlatOutTheScreenEndsOnTheLastPaint) {
  constexpr int kWidth = 720, kHeight = 576;
  const HWND top = make(u"screen test flat out", WS_OVERLAPPED | WS_VISIBLE, {0, 0, kWidth, kHeight});
  const unsigned long window = shownAs("screen test flat out");
  ASSERT_NE(0u, window);
  // Painted faster than the display shows them: most pictures are never composed.
  const std::vector<uint32_t> pictures[2] = {pattern(kWidth, kHeight, 1), pattern(kWidth, kHeight, 2)};
  // No messages are pumped between the paints. The last index, 299, is odd, so pictures[1] is the
  // one that must remain.
  for (int i = 0; i < 300; ++i) paint(top, pictures[i % 2], kWidth, kHeight, kWidth, kHeight);
  // A last paint over a corner only: the rest stays the last whole picture's.
  const std::vector<uint32_t> corner = pattern(16, 8, 7);
  paint(top, corner, 16, 8, 16, 8);
  std::vector<uint32_t> expected = pictures[1];
  for (int y = 0; y < 8; ++y)
    for (int col = 0; col < 16; ++col) expected[static_cast<size_t>(y) * kWidth + col] = corner[y * 16 + col];
  // Memory is compared before the display, which tells a painting error from one in bringing the
  // picture to the screen.
  EXPECT_EQ(expected, kvtest::windowPixels(top, nullptr, nullptr));
  EXPECT_EQ(expected, showing(window, expected));
}

TEST_F(ScreenTest, AnOverlayAndAStretchedPictureShowTheWindowsMemoryPixels) {
  const HWND top = make(u"screen test overlay", WS_OVERLAPPED | WS_VISIBLE, {100, 50, 420, 290});
  const unsigned long window = shownAs("screen test overlay");
  ASSERT_NE(0u, window);

  IUnknown* first = nullptr;
  ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &first, nullptr));
  IDirectDraw2* draw = nullptr;
  ASSERT_EQ(S_OK, first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&draw)));
  // QueryInterface added a reference for `draw`, so the first one can go at once. The surfaces
  // below are handled the same way.
  first->Release();
  ASSERT_EQ(DD_OK, draw->SetCooperativeLevel(0, DDSCL_NORMAL));
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IUnknown* made = nullptr;
  ASSERT_EQ(DD_OK, draw->CreateSurface(&desc, &made, nullptr));
  IDirectDrawSurface2* primary = nullptr;
  ASSERT_EQ(S_OK, made->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&primary)));
  made->Release();
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(DD_OK, draw->CreateClipper(0, &clipper, nullptr));
  // The clipper ties the primary surface to this window.
  ASSERT_EQ(DD_OK, clipper->SetHWnd(0, top));
  ASSERT_EQ(DD_OK, primary->SetClipper(clipper));
  clipper->Release();
  // A YUY2 overlay of 64 x 48 stretched five times over the client area.
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
  desc.dwWidth = 64;
  desc.dwHeight = 48;
  desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_FOURCC, kvMakeFourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0};
  ASSERT_EQ(DD_OK, draw->CreateSurface(&desc, &made, nullptr));
  IDirectDrawSurface2* overlay = nullptr;
  ASSERT_EQ(S_OK, made->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&overlay)));
  made->Release();
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(DD_OK, overlay->Lock(nullptr, &locked, DDLOCK_WAIT, 0));
  // YUY2 takes two bytes a pixel, so a row of 64 has 128: the even bytes are brightness, here 16
  // to 235, the odd ones colour, 60 to 199. In row 1, byte 2 is 16 + 10 = 26 and byte 3 is 60 + 22
  // = 82. Rows are lPitch apart, which may be more than 128.
  for (int y = 0; y < 48; ++y)
    for (int b = 0; b < 128; ++b)
      static_cast<uint8_t*>(locked.lpSurface)[y * locked.lPitch + b] =
          static_cast<uint8_t>(b % 2 == 0 ? 16 + (b * 3 + y * 4) % 220 : 60 + (b * 7 + y) % 140);
  ASSERT_EQ(DD_OK, overlay->Unlock(nullptr));
  // In screen coordinates, and the same rectangle as the window: 320 x 240.
  RECT dest{100, 50, 420, 290};
  ASSERT_EQ(DD_OK, overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW, nullptr));
  int width = 0, height = 0;
  // The window's own memory is the reference, so this checks that the display shows the same
  // pixels, not that the colour conversion or the scaling is right.
  const std::vector<uint32_t> memory = kvtest::windowPixels(top, &width, &height);
  ASSERT_EQ(320 * 240, static_cast<int>(memory.size()));
  EXPECT_EQ(memory, showing(window, memory)) << "the overlay presentation";
  overlay->Release();
  primary->Release();
  draw->Release();

  // 80 x 60 stretched four times in each direction to fill the client area.
  paint(top, pattern(80, 60, 3), 80, 60, 320, 240);
  const std::vector<uint32_t> stretched = kvtest::windowPixels(top, &width, &height);
  EXPECT_EQ(stretched, showing(window, stretched)) << "the stretched picture";
}

TEST_F(ScreenTest, AClickAndAKeyArriveAsTheSystemsMessages) {
  const HWND top = make(u"screen test input", WS_OVERLAPPED | WS_VISIBLE, {0, 0, 200, 150});
  const HWND child = make(u"", WS_CHILD | WS_VISIBLE, {50, 40, 130, 100}, top);
  const unsigned long window = shownAs("screen test input");
  ASSERT_NE(0u, window);
  const std::string id = std::to_string(window);
  // The pointer goes to 70, 65 in the top window. The child starts at 50, 40, so it must receive
  // the press at 20, 25 in its own coordinates.
  xdotool("mousemove --sync --window " + id + " 70 65 click 1");
  const Received down = arrival(child, WM_LBUTTONDOWN);
  ASSERT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), down.message) << "no WM_LBUTTONDOWN for the child";
  EXPECT_EQ(20, GET_X_LPARAM(down.lParam));
  EXPECT_EQ(25, GET_Y_LPARAM(down.lParam));
  // The left button alone: no other button or modifier key may be reported.
  EXPECT_EQ(MK_LBUTTON, down.wParam);
  EXPECT_EQ(static_cast<UINT>(WM_LBUTTONUP), arrival(child, WM_LBUTTONUP).message);

  // The pointer still rests over the child, and the two clicks are close enough together to make a
  // double click.
  xdotool("click --repeat 2 --delay 60 1");
  EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDBLCLK), arrival(child, WM_LBUTTONDBLCLK).message);

  // X sends keys to the focused window, so the focus is set first and does not depend on a window
  // manager.
  xdotool("windowfocus --sync " + id);
  xdotool("key --delay 20 a");
  const Received key = arrival(top, WM_KEYDOWN);
  // WM_KEYDOWN carries the virtual key, which is the capital 'A' even without shift; the character
  // 'a' comes only with WM_CHAR.
  EXPECT_EQ(static_cast<WPARAM>('A'), key.wParam);
  const Received typed = arrival(top, WM_CHAR);
  EXPECT_EQ(static_cast<WPARAM>(u'a'), typed.wParam);
  EXPECT_EQ(static_cast<UINT>(WM_KEYUP), arrival(top, WM_KEYUP).message);
}

TEST_F(ScreenTest, TheCloseRequestClosesAndResizesGoBothWays) {
  const HWND top = make(u"screen test close", WS_OVERLAPPED | WS_VISIBLE, {10, 10, 210, 160});
  const unsigned long window = shownAs("screen test close");
  ASSERT_NE(0u, window);
  // Drops any WM_SIZE from making and showing the window, which arrival would otherwise take for
  // the answer to this resize.
  received.clear();
  xdotool("windowsize --sync " + std::to_string(window) + " 300 220");
  const Received size = arrival(top, WM_SIZE);
  ASSERT_EQ(static_cast<UINT>(WM_SIZE), size.message);
  // The width is in the low half and the height in the high half.
  EXPECT_EQ(MAKELPARAM(300, 220), size.lParam);
  RECT client{};
  GetClientRect(top, &client);
  EXPECT_EQ(300, client.right);
  EXPECT_EQ(220, client.bottom);
  MoveWindow(top, 10, 10, 250, 180, FALSE);  // and the other way
  kvtest::XPlace place{};
  kvtest::pumpMessagesUntil(
      [&] {
        place = x.place(window);
        return place.width == 250 && place.height == 180;
      },
      kWaitMs);
  EXPECT_EQ(250, place.width);
  EXPECT_EQ(180, place.height);
  // The condition never holds, so this pumps for the full 100 ms and gives the X server's report
  // of the resize time to come back. If that report were handled as a new resize, the size checked
  // next could change.
  kvtest::pumpMessagesUntil([] { return false; }, 100);
  GetClientRect(top, &client);
  EXPECT_EQ(250, client.right) << "the real window's report of the new size is not taken for a user's resize";

  x.requestClose(window);
  // The request passes through the window procedure as WM_CLOSE, which `record` logs and hands on
  // to the default procedure.
  EXPECT_EQ(static_cast<UINT>(WM_CLOSE), arrival(top, WM_CLOSE).message);
  EXPECT_FALSE(IsWindow(top)) << "the default procedure destroys the window";
  EXPECT_TRUE(kvtest::pumpMessagesUntil([&] { return x.find("screen test close") == 0; }, kWaitMs));
}

TEST_F(ScreenTest, AFullScreenWindowCoversTheScreen) {
  // The size comes from the separate X connection, as an independent measure for the system
  // metrics and the display mode below.
  const kvtest::XPlace root = x.rootPlace();
  EXPECT_EQ(root.width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(root.height, GetSystemMetrics(SM_CYSCREEN));
  IUnknown* draw = nullptr;
  ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &draw, nullptr));
  IDirectDraw2* draw2 = nullptr;
  ASSERT_EQ(S_OK, draw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&draw2)));
  draw->Release();
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(DD_OK, draw2->GetDisplayMode(&mode));
  EXPECT_EQ(static_cast<DWORD>(root.width), mode.dwWidth) << "the desktop mode is the display's";
  EXPECT_EQ(static_cast<DWORD>(root.height), mode.dwHeight);
  draw2->Release();

  make(u"screen test full", WS_POPUP | WS_VISIBLE,
       {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  const unsigned long window = shownAs("screen test full");
  ASSERT_NE(0u, window);
  kvtest::XPlace place{};
  kvtest::pumpMessagesUntil(
      [&] {
        place = x.place(window);
        // Only the size is waited for; the position checked afterwards comes from the same
        // reading.
        return place.width == root.width && place.height == root.height;
      },
      kWaitMs);
  EXPECT_EQ(0, place.x);
  EXPECT_EQ(0, place.y);
  EXPECT_EQ(root.width, place.width);
  EXPECT_EQ(root.height, place.height);
}

// Run with KV_SCREEN=none on a display: nothing opens and the screen keeps its in-memory size.
TEST(ScreenOff, NothingOpensWithKvScreenNone) {
  // This connection does not look at KV_SCREEN, so it can search the real display for a window
  // that should not be there.
  kvtest::XScreen x;
  if (!screenOff() || !x.isOpen()) GTEST_SKIP() << "runs with KV_SCREEN=none on a display";
  EXPECT_FALSE(kvuser::screenInUse());
  EXPECT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = kInstance;
  wc.lpszClassName = u"ScreenOffWindow";
  ASSERT_NE(0, RegisterClassExW(&wc));
  const HWND hwnd = CreateWindowExW(0, u"ScreenOffWindow", u"screen test off", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100,
                                    100, 0, 0, kInstance, nullptr);
  // Painting must still work without a display: the window has a device context, and only the X
  // side is missing.
  paint(hwnd, pattern(100, 100, 4), 100, 100, 100, 100);
  // Never true, so the full 300 ms pass, giving a window opened by mistake time to appear before
  // its absence is checked.
  kvtest::pumpMessagesUntil([] { return false; }, 300);
  EXPECT_EQ(0u, x.find("screen test off"));
  EXPECT_EQ(0u, kvtest::screenPresents());
  DestroyWindow(hwnd);
  UnregisterClassW(u"ScreenOffWindow", kInstance);
}

}  // namespace
