// DDrawTest.h - the fixture of the display driver tests: the default simulated driver, a draw
// object at the normal level, windows to present into, and a check that every object is gone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/test_hooks.h"
#include "platform/gdi/test_hooks.h"
#include "platform/user/user.h"

class DDrawTest : public testing::Test {
 protected:
  static constexpr HINSTANCE kInstance = 0x5200;

  void SetUp() override {
    kvtest::setDDrawDriver({});
    before = kvtest::ddrawObjectCounts();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = kInstance;
    wc.lpszClassName = "DDrawTestWindow";
    ASSERT_NE(0, RegisterClassExA(&wc));
  }

  void TearDown() override {
    if (draw != nullptr) draw->Release();
    for (HWND hwnd : windows) DestroyWindow(hwnd);
    UnregisterClassA("DDrawTestWindow", kInstance);
    kvtest::setDDrawDriver({});
    const kvtest::DDrawObjectCounts after = kvtest::ddrawObjectCounts();
    EXPECT_EQ(before.draws, after.draws) << "a draw object was left alive";
    EXPECT_EQ(before.surfaces, after.surfaces) << "a surface was left alive";
    EXPECT_EQ(before.clippers, after.clippers) << "a clipper was left alive";
  }

  // The draw object as IDirectDraw2 at DDSCL_NORMAL (or `level`).
  IDirectDraw2* makeDraw(DWORD level = DDSCL_NORMAL) {
    IUnknown* first = nullptr;
    EXPECT_EQ(DD_OK, DirectDrawCreate(nullptr, &first, nullptr));
    if (first == nullptr) return nullptr;
    EXPECT_EQ(S_OK, first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&draw)));
    first->Release();
    EXPECT_EQ(DD_OK, draw->SetCooperativeLevel(0, level));
    return draw;
  }

  static DDSURFACEDESC descOf(DWORD caps) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = caps;
    return desc;
  }

  static DDSURFACEDESC offScreen(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
    DDSURFACEDESC desc = descOf(caps);
    desc.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    return desc;
  }

  // CreateSurface's result; *made gets the surface as IDirectDrawSurface2 on success.
  HRESULT create(DDSURFACEDESC desc, IDirectDrawSurface2** made) {
    IUnknown* surface = nullptr;
    const HRESULT result = draw->CreateSurface(&desc, &surface, nullptr);
    *made = nullptr;
    if (surface != nullptr) {
      EXPECT_EQ(S_OK, surface->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(made)));
      surface->Release();
    }
    return result;
  }

  // A window whose client area is width x height at screen (x, y).
  HWND makeWindow(int width, int height, int x = 0, int y = 0) {
    const HWND hwnd = CreateWindowExA(0, "DDrawTestWindow", nullptr, 0, x, y, width, height, 0, 0, kInstance, nullptr);
    EXPECT_NE(0u, hwnd);
    windows.push_back(hwnd);
    return hwnd;
  }

  // A clipper on `window` set on `primary` (which keeps it).
  void clipTo(IDirectDrawSurface2* primary, HWND window) {
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(DD_OK, draw->CreateClipper(0, &clipper, nullptr));
    ASSERT_EQ(DD_OK, clipper->SetHWnd(0, window));
    ASSERT_EQ(DD_OK, primary->SetClipper(clipper));
    clipper->Release();
  }

  static DDSURFACEDESC yuy2OffScreen(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
    DDSURFACEDESC desc = offScreen(width, height, caps);
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_FOURCC, kvMakeFourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0};
    return desc;
  }

  // Writes `bytes` row after row (`rowBytes` each) into a surface.
  static void fillRows(IDirectDrawSurface2* surface, const std::vector<uint8_t>& bytes, size_t rowBytes) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(DD_OK, surface->Lock(nullptr, &desc, DDLOCK_WAIT, 0));
    for (size_t row = 0; row * rowBytes < bytes.size(); ++row)
      for (size_t i = 0; i < rowBytes; ++i)
        static_cast<uint8_t*>(desc.lpSurface)[row * desc.lPitch + i] = bytes[row * rowBytes + i];
    ASSERT_EQ(DD_OK, surface->Unlock(nullptr));
  }

  // Writes 32-bit `value` at (x, y) of a 32-bit surface.
  static void poke(IDirectDrawSurface2* surface, int x, int y, uint32_t value) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(DD_OK, surface->Lock(nullptr, &desc, DDLOCK_WAIT, 0));
    static_cast<uint32_t*>(desc.lpSurface)[y * (desc.lPitch / 4) + x] = value;
    ASSERT_EQ(DD_OK, surface->Unlock(nullptr));
  }

  static uint32_t peek(IDirectDrawSurface2* surface, int x, int y) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(DD_OK, surface->Lock(nullptr, &desc, DDLOCK_WAIT, 0));
    const uint32_t value = static_cast<uint32_t*>(desc.lpSurface)[y * (desc.lPitch / 4) + x];
    EXPECT_EQ(DD_OK, surface->Unlock(nullptr));
    return value;
  }

  IDirectDraw2* draw = nullptr;
  std::vector<HWND> windows;
  kvtest::DDrawObjectCounts before{};
};
