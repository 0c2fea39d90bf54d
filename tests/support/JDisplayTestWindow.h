// JDisplayTestWindow.h - a top-level test window for presentation tests, and a driver reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ddraw/test_hooks.h"
#include "platform/gdi/test_hooks.h"
#include "platform/user/messages.h"
#include "platform/user/test_hooks.h"
#include "platform/user/window.h"

namespace kvtest {

// A window of its own class at screen position (x, y); destroyed with the object.
class DisplayTestWindow {
 public:
  DisplayTestWindow(int x, int y, int width, int height) {
    static const ATOM registered = [] {
      WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = record;
      wc.hInstance = 0x5710;
      wc.lpszClassName = "JDisplayTestWindow";
      return RegisterClassExA(&wc);
    }();
    EXPECT_NE(0, registered);
    handle =
        CreateWindowExA(0, "JDisplayTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, width, height, 0, 0, 0x5710, nullptr);
    EXPECT_NE(0u, handle);
  }
  ~DisplayTestWindow() { DestroyWindow(handle); }
  DisplayTestWindow(const DisplayTestWindow&) = delete;
  DisplayTestWindow& operator=(const DisplayTestWindow&) = delete;

  // Private messages (WM_USER and above) the test windows received, with their lParam.
  static std::vector<std::pair<UINT, LPARAM>>& received() {
    static std::vector<std::pair<UINT, LPARAM>> messages;
    return messages;
  }

  // The client pixels (0x00RRGGBB, top row first) and their row length.
  std::vector<uint32_t> pixels(int* width) const { return windowPixels(handle, width, nullptr); }

  HWND handle = 0;

 private:
  static LRESULT record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) received().emplace_back(message, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
  }
};

// The default simulated driver before and after each test, and no leaked driver or GDI objects.
class DisplayDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    setDDrawDriver({});
    setScreenSize(1024, 768);
    before = ddrawObjectCounts();
    gdiBefore = gdiObjectCounts();
  }
  void TearDown() override {
    setDDrawDriver({});
    setScreenSize(1024, 768);
    const DDrawObjectCounts after = ddrawObjectCounts();
    EXPECT_EQ(before.draws, after.draws);
    EXPECT_EQ(before.surfaces, after.surfaces);
    EXPECT_EQ(before.clippers, after.clippers);
    const GdiObjectCounts gdiAfter = gdiObjectCounts();
    EXPECT_EQ(gdiBefore.contexts, gdiAfter.contexts) << "a device context was not released";
    EXPECT_EQ(gdiBefore.bitmaps, gdiAfter.bitmaps);
    EXPECT_EQ(gdiBefore.regions, gdiAfter.regions);
    EXPECT_EQ(gdiBefore.brushes, gdiAfter.brushes);
  }
  DDrawObjectCounts before{};
  GdiObjectCounts gdiBefore{};
};

}  // namespace kvtest
