// GdiTest.h - the fixture of the drawing tests: a window of a chosen client size, and a check that
// every context and bitmap a test made is gone at its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/test_hooks.h"
#include "platform/user/user.h"

class GdiTest : public testing::Test {
 protected:
  static constexpr HINSTANCE kInstance = 0x5100;

  void SetUp() override {
    before = kvtest::gdiObjectCounts();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = kInstance;
    wc.lpszClassName = "GdiTestWindow";
    ASSERT_NE(0, RegisterClassExA(&wc));
  }

  void TearDown() override {
    for (HWND hwnd : windows) DestroyWindow(hwnd);
    UnregisterClassA("GdiTestWindow", kInstance);
    const kvtest::GdiObjectCounts after = kvtest::gdiObjectCounts();
    EXPECT_EQ(before.contexts, after.contexts) << "a context was left open";
    EXPECT_EQ(before.bitmaps, after.bitmaps) << "a bitmap was left undeleted";
  }

  HWND makeWindow(int width, int height) {
    const HWND hwnd = CreateWindowExA(0, "GdiTestWindow", nullptr, 0, 0, 0, width, height, 0, 0, kInstance, nullptr);
    EXPECT_NE(0u, hwnd);
    windows.push_back(hwnd);
    return hwnd;
  }

  // Paints `pixels` (top row first, `width` a row) into the window at 1:1.
  static void paint(HWND hwnd, const std::vector<uint32_t>& pixels, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const HDC hdc = GetDC(hwnd);
    ASSERT_NE(0u, hdc);
    EXPECT_EQ(height, StretchDIBits(hdc, 0, 0, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS,
                                    SRCCOPY));
    EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
  }

  static std::vector<uint32_t> pixelsOf(HWND hwnd) { return kvtest::windowPixels(hwnd, nullptr, nullptr); }

  // A width x height picture whose pixel (x, y) is 0x00100000 + y * 256 + x, so never 0.
  static std::vector<uint32_t> numbered(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(kMark + (static_cast<uint32_t>(y) << 8) + x);
    return pixels;
  }
  static constexpr uint32_t at(int x, int y) { return kMark + (static_cast<uint32_t>(y) << 8) + x; }
  static constexpr uint32_t kMark = 0x00100000;

  std::vector<HWND> windows;
  kvtest::GdiObjectCounts before{};
};
