#include "platform/gdi/blit.h"

#include <gtest/gtest.h>

#include "platform/kernel/lasterror.h"
#include "platform/kernel/winerror.h"
#include "tests/platform/gdi/GdiTest.h"

namespace {

using BlitTest = GdiTest;

BITMAPINFO infoOf(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return info;
}

// Draws a 4 x 3 numbered DIB through StretchDIBits into a fresh 4 x 3 window (background 0) and
// returns what the window shows.
struct DibCase {
  const char* name;
  int dibHeight;  // +3 bottom row first, -3 top row first
  int xDest, yDest, widthDest, heightDest, xSrc, ySrc, widthSrc, heightSrc;
  std::vector<uint32_t> expected;  // 4 x 3, top row first
};

TEST_F(BlitTest, StretchDIBitsMapsSourceOntoDestination) {
  const uint32_t o = 0;
  // The DIB shows at(x, y) at picture position (x, y) whichever way its rows are stored.
  const DibCase cases[] = {
      {"top-down copy", -3, 0, 0, 4, 3, 0, 0, 4, 3,
       {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(0, 1), at(1, 1), at(2, 1), at(3, 1), at(0, 2), at(1, 2),
        at(2, 2), at(3, 2)}},
      {"bottom-up copy", 3, 0, 0, 4, 3, 0, 0, 4, 3,
       {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(0, 1), at(1, 1), at(2, 1), at(3, 1), at(0, 2), at(1, 2),
        at(2, 2), at(3, 2)}},
      {"top-down part", -3, 1, 1, 2, 1, 2, 0, 2, 1, {o, o, o, o, o, at(2, 0), at(3, 0), o, o, o, o, o}},
      {"bottom-up part measured from the bottom", 3, 0, 0, 2, 1, 0, 0, 2, 1,
       {at(0, 2), at(1, 2), o, o, o, o, o, o, o, o, o, o}},
      {"doubled", -3, 0, 0, 4, 2, 0, 0, 2, 1, {at(0, 0), at(0, 0), at(1, 0), at(1, 0), at(0, 0), at(0, 0),
                                                  at(1, 0), at(1, 0), o, o, o, o}},
      {"halved", -3, 0, 0, 2, 1, 0, 0, 4, 2, {at(1, 1), at(3, 1), o, o, o, o, o, o, o, o, o, o}},
      {"mirrored", -3, 4, 0, -4, 1, 0, 0, 4, 1, {at(3, 0), at(2, 0), at(1, 0), at(0, 0), o, o, o, o, o, o, o, o}},
      {"clipped at the window's edges", -3, -1, 2, 4, 3, 0, 0, 4, 3,
       {o, o, o, o, o, o, o, o, at(1, 0), at(2, 0), at(3, 0), o}},
      {"source outside the DIB", -3, 0, 0, 4, 1, 2, 0, 4, 1, {at(2, 0), at(3, 0), o, o, o, o, o, o, o, o, o, o}},
      {"source left of the DIB", -3, 0, 0, 4, 1, -2, 0, 4, 1, {o, o, at(0, 0), at(1, 0), o, o, o, o, o, o, o, o}},
      {"both mirrored", -3, 4, 0, -4, 1, 4, 0, -4, 1,
       {at(0, 0), at(1, 0), at(2, 0), at(3, 0), o, o, o, o, o, o, o, o}},
  };
  for (const DibCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND hwnd = makeWindow(4, 3);
    // Rows in memory: top row first for a negative height, else bottom row first.
    std::vector<uint32_t> dib = numbered(4, 3);
    if (c.dibHeight > 0)
      for (int x = 0; x < 4; ++x) std::swap(dib[x], dib[8 + x]);
    const BITMAPINFO info = infoOf(4, c.dibHeight);
    const HDC hdc = GetDC(hwnd);
    EXPECT_EQ(std::abs(c.heightSrc), StretchDIBits(hdc, c.xDest, c.yDest, c.widthDest, c.heightDest, c.xSrc, c.ySrc,
                                                   c.widthSrc, c.heightSrc, dib.data(), &info, DIB_RGB_COLORS,
                                                   SRCCOPY));
    EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
    EXPECT_EQ(c.expected, pixelsOf(hwnd));
  }
}

TEST_F(BlitTest, StretchBltCopiesBetweenContextsAndWithinOne) {
  const HWND hwnd = makeWindow(6, 4);
  const HDC window = GetDC(hwnd);
  const HDC memory = CreateCompatibleDC(window);
  const HBITMAP bitmap = CreateCompatibleBitmap(window, 2, 2);
  const HGDIOBJ stock = SelectObject(memory, bitmap);
  const std::vector<uint32_t> picture = numbered(2, 2);
  const BITMAPINFO info = infoOf(2, -2);
  ASSERT_EQ(2, StretchDIBits(memory, 0, 0, 2, 2, 0, 0, 2, 2, picture.data(), &info, DIB_RGB_COLORS, SRCCOPY));

  // The 2 x 2 bitmap stretched over the left 4 x 4 of the window.
  ASSERT_EQ(TRUE, StretchBlt(window, 0, 0, 4, 4, memory, 0, 0, 2, 2, SRCCOPY));
  std::vector<uint32_t> shown = pixelsOf(hwnd);
  EXPECT_EQ(at(0, 0), shown[0]);
  EXPECT_EQ(at(1, 0), shown[3]);
  EXPECT_EQ(at(0, 1), shown[3 * 6]);
  EXPECT_EQ(at(1, 1), shown[3 * 6 + 3]);
  EXPECT_EQ(0u, shown[4]);

  // Overlapping copy within the window reads the pixels as they were.
  ASSERT_EQ(TRUE, StretchBlt(window, 1, 0, 4, 1, window, 0, 0, 4, 1, SRCCOPY));
  shown = pixelsOf(hwnd);
  EXPECT_EQ((std::vector<uint32_t>{at(0, 0), at(0, 0), at(0, 0), at(1, 0), at(1, 0), 0}),
            std::vector<uint32_t>(shown.begin(), shown.begin() + 6));

  EXPECT_EQ(bitmap, SelectObject(memory, stock));
  EXPECT_EQ(TRUE, DeleteObject(bitmap));
  EXPECT_EQ(TRUE, DeleteDC(memory));
  EXPECT_EQ(1, ReleaseDC(hwnd, window));
}

TEST_F(BlitTest, RefusesUnknownContextsFormatsAndRasterOperations) {
  const HWND hwnd = makeWindow(2, 2);
  const HDC hdc = GetDC(hwnd);
  const std::vector<uint32_t> pixels = numbered(2, 2);
  BITMAPINFO info = infoOf(2, 2);

  EXPECT_EQ(FALSE, StretchBlt(0x12345678u, 0, 0, 1, 1, hdc, 0, 0, 1, 1, SRCCOPY));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_EQ(FALSE, StretchBlt(hdc, 0, 0, 1, 1, hdc, 0, 0, 1, 1, 0x00EE0086 /* SRCPAINT */));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  EXPECT_EQ(0, StretchDIBits(0, 0, 0, 2, 2, 0, 0, 2, 2, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_EQ(0, StretchDIBits(hdc, 0, 0, 2, 2, 0, 0, 2, 2, pixels.data(), &info, DIB_RGB_COLORS, 0x00EE0086));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  EXPECT_EQ(0, StretchDIBits(hdc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &info, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  info.bmiHeader.biBitCount = 24;
  EXPECT_EQ(0, StretchDIBits(hdc, 0, 0, 2, 2, 0, 0, 2, 2, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(std::vector<uint32_t>(4, 0), pixelsOf(hwnd)) << "a refused call draws nothing";
  EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
}

}  // namespace
