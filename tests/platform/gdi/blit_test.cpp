#include "platform/gdi/blit.h"

#include <gtest/gtest.h>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "tests/support/GdiTest.h"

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
      {"top-down copy",
       -3,
       0,
       0,
       4,
       3,
       0,
       0,
       4,
       3,
       {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(0, 1), at(1, 1), at(2, 1), at(3, 1), at(0, 2), at(1, 2), at(2, 2),
        at(3, 2)}},
      {"bottom-up copy",
       3,
       0,
       0,
       4,
       3,
       0,
       0,
       4,
       3,
       {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(0, 1), at(1, 1), at(2, 1), at(3, 1), at(0, 2), at(1, 2), at(2, 2),
        at(3, 2)}},
      {"top-down part", -3, 1, 1, 2, 1, 2, 0, 2, 1, {o, o, o, o, o, at(2, 0), at(3, 0), o, o, o, o, o}},
      {"bottom-up part measured from the bottom",
       3,
       0,
       0,
       2,
       1,
       0,
       0,
       2,
       1,
       {at(0, 2), at(1, 2), o, o, o, o, o, o, o, o, o, o}},
      {"doubled",
       -3,
       0,
       0,
       4,
       2,
       0,
       0,
       2,
       1,
       {at(0, 0), at(0, 0), at(1, 0), at(1, 0), at(0, 0), at(0, 0), at(1, 0), at(1, 0), o, o, o, o}},
      {"halved", -3, 0, 0, 2, 1, 0, 0, 4, 2, {at(1, 1), at(3, 1), o, o, o, o, o, o, o, o, o, o}},
      {"mirrored", -3, 4, 0, -4, 1, 0, 0, 4, 1, {at(3, 0), at(2, 0), at(1, 0), at(0, 0), o, o, o, o, o, o, o, o}},
      {"clipped at the window's edges",
       -3,
       -1,
       2,
       4,
       3,
       0,
       0,
       4,
       3,
       {o, o, o, o, o, o, o, o, at(1, 0), at(2, 0), at(3, 0), o}},
      {"source outside the DIB", -3, 0, 0, 4, 1, 2, 0, 4, 1, {at(2, 0), at(3, 0), o, o, o, o, o, o, o, o, o, o}},
      {"source left of the DIB", -3, 0, 0, 4, 1, -2, 0, 4, 1, {o, o, at(0, 0), at(1, 0), o, o, o, o, o, o, o, o}},
      {"both mirrored", -3, 4, 0, -4, 1, 4, 0, -4, 1, {at(0, 0), at(1, 0), at(2, 0), at(3, 0), o, o, o, o, o, o, o, o}},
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
    EXPECT_EQ(std::abs(c.heightSrc),
              StretchDIBits(hdc, c.xDest, c.yDest, c.widthDest, c.heightDest, c.xSrc, c.ySrc, c.widthSrc, c.heightSrc,
                            dib.data(), &info, DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
    EXPECT_EQ(c.expected, pixelsOf(hwnd));
  }
}

// The centre-sampling rule written out per destination pixel: what a stretch of the picture
// (`pictureWidth` x |dibHeight|, top row first) must leave in `window` (`windowWidth` a row).
struct Stretch {
  int dibWidth, dibHeight;
  int xDest, yDest, widthDest, heightDest, xSrc, ySrc, widthSrc, heightSrc;
};

void modelStretch(const Stretch& c, const std::vector<uint32_t>& picture, std::vector<uint32_t>& window,
                  int windowWidth, int windowHeight) {
  struct Axis {
    int64_t start, length;
    bool reversed;
  };
  const auto axis = [](int origin, int extent) {
    return extent >= 0 ? Axis{origin, extent, false} : Axis{int64_t{origin} + extent, -int64_t{extent}, true};
  };
  const auto sample = [](int64_t index, const Axis& from, const Axis& to) {
    const int64_t k = from.reversed != to.reversed ? to.length - 1 - index : index;
    return from.start + (2 * k + 1) * from.length / (2 * to.length);
  };
  const int height = std::abs(c.dibHeight);
  const Axis sx = axis(c.xSrc, c.widthSrc), dx = axis(c.xDest, c.widthDest), dy = axis(c.yDest, c.heightDest);
  Axis sy = axis(c.ySrc, c.heightSrc);
  if (c.dibHeight > 0) sy.start = height - (sy.start + sy.length);
  for (int64_t i = 0; i < dy.length; ++i)
    for (int64_t j = 0; j < dx.length; ++j) {
      const int64_t wx = dx.start + j, wy = dy.start + i, px = sample(j, sx, dx), py = sample(i, sy, dy);
      if (wx < 0 || wx >= windowWidth || wy < 0 || wy >= windowHeight) continue;
      if (px < 0 || px >= c.dibWidth || py < 0 || py >= height) continue;
      window[wy * windowWidth + wx] = picture[py * c.dibWidth + px];
    }
}

// A DIB header followed by the BI_BITFIELDS masks of 8-8-8 RGB.
struct MaskedInfo {
  BITMAPINFOHEADER header;
  DWORD masks[3];
};

MaskedInfo maskedInfoOf(int width, int height) {
  return {{sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xFF0000, 0xFF00, 0xFF}};
}

// Whole-row copies, halved rows, repeated rows and the column table give what the rule gives,
// pixel for pixel, over ratios (1:1, multiples, halves, fractions, shrinking), mirrors, odd widths
// and clipping on both sides; a BI_BITFIELDS DIB gives the same with the top byte of its pixels
// cleared.
TEST_F(BlitTest, StretchDIBitsMatchesCentreSamplingAtEveryRatio) {
  constexpr int kWidth = 41, kHeight = 29;
  const Stretch cases[] = {
      {7, -5, 0, 0, 7, 5, 0, 0, 7, 5},
      {7, 5, 3, 2, 7, 5, 0, 0, 7, 5},
      {13, -9, 0, 0, 26, 18, 0, 0, 13, 9},
      {13, 9, 1, 1, 39, 27, 0, 0, 13, 9},
      {13, -9, 0, 0, 13, 27, 0, 0, 13, 9},
      {13, -9, 0, 0, 39, 9, 0, 0, 13, 9},
      {9, -7, 0, 0, 15, 11, 0, 0, 9, 7},
      {9, 7, 2, 0, 23, 29, 1, 1, 7, 5},
      {40, -28, 0, 0, 17, 13, 0, 0, 40, 28},
      {13, -9, 26, 0, -26, 18, 0, 0, 13, 9},
      {13, 9, 0, 18, 13, -18, 0, 0, 13, 9},
      {13, -9, 0, 0, 26, 18, 13, 9, -13, -9},
      {13, -9, -5, -3, 26, 18, 0, 0, 13, 9},
      {13, 9, 30, 20, 26, 18, 0, 0, 13, 9},
      {13, -9, 0, 0, 13, 9, -3, -2, 13, 9},
      {13, 9, 0, 0, 26, 18, 6, 4, 13, 9},
      {1, -1, 0, 0, 41, 29, 0, 0, 1, 1},
      {41, 29, 0, 0, 41, 29, 0, 0, 41, 29},
      {13, -9, 13, 0, -13, 9, 0, 0, 13, 9},
      {41, -29, 0, 0, 41, 29, 0, 0, 41, 29},
      {41, -29, 0, -3, 41, 29, 0, 0, 41, 29},
      {41, -29, 0, 5, 41, 29, 0, 0, 41, 29},
      {41, -29, 0, 0, 41, 29, 0, 4, 41, 29},
      // Exact enlargements across: clipped within a pixel's copies, odd counts, both mirrored.
      {13, -9, -3, 0, 52, 9, 0, 0, 13, 9},
      {13, 9, 30, 1, 26, 9, 0, 0, 13, 9},
      {8, -5, -2, 0, 40, 5, 0, 0, 8, 5},
      {13, -9, 26, 0, -26, 18, 13, 9, -13, -9},
      {13, -9, 0, 0, 26, 9, -2, 0, 13, 9},
      {7, 5, 3, 3, 35, 20, 1, 1, 5, 4},
      {13, -9, -1, 0, 39, 9, 0, 0, 13, 9},
      // Halved across: from an odd column of a wider DIB, clipped, past the DIB's edge, both
      // mirrored, one side mirrored, with rows doubled, and fewer columns than one step.
      {41, -9, 0, 0, 20, 9, 1, 0, 40, 9},
      {41, 9, -3, 2, 20, 5, 0, 0, 40, 5},
      {40, -9, 30, 0, 20, 9, 0, 0, 40, 9},
      {40, -9, 0, 0, 20, 9, 2, 0, 40, 9},
      {40, -29, 20, 0, -20, 29, 40, 0, -40, 29},
      {40, -9, 20, 0, -20, 9, 0, 0, 40, 9},
      {40, -14, 0, 0, 20, 28, 0, 0, 40, 14},
      {7, -3, 1, 1, 3, 3, 0, 0, 6, 3},
  };
  for (const bool masked : {false, true})
    for (const Stretch& c : cases) {
      SCOPED_TRACE(testing::Message() << (masked ? "bit fields " : "") << "dib " << c.dibWidth << "x" << c.dibHeight
                                      << " to (" << c.xDest << "," << c.yDest << " " << c.widthDest << "x"
                                      << c.heightDest << ") from (" << c.xSrc << "," << c.ySrc << " " << c.widthSrc
                                      << "x" << c.heightSrc << ")");
      const HWND hwnd = makeWindow(kWidth, kHeight);
      std::vector<uint32_t> expected(kWidth * kHeight);
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = 0x00AA0000u + static_cast<uint32_t>(i);
      paint(hwnd, expected, kWidth, kHeight);
      const std::vector<uint32_t> picture = numbered(c.dibWidth, std::abs(c.dibHeight));
      std::vector<uint32_t> dib = picture;
      if (c.dibHeight > 0) {  // stored bottom row first
        const int height = c.dibHeight;
        for (int y = 0; y < height; ++y)
          std::copy_n(picture.begin() + (height - 1 - y) * c.dibWidth, c.dibWidth, dib.begin() + y * c.dibWidth);
      }
      modelStretch(c, picture, expected, kWidth, kHeight);
      if (masked)
        for (uint32_t& pixel : dib) pixel |= 0xAB000000u;  // not shown
      const BITMAPINFO plain = infoOf(c.dibWidth, c.dibHeight);
      const MaskedInfo withMasks = maskedInfoOf(c.dibWidth, c.dibHeight);
      const BITMAPINFO* info = masked ? reinterpret_cast<const BITMAPINFO*>(&withMasks) : &plain;
      const HDC hdc = GetDC(hwnd);
      StretchDIBits(hdc, c.xDest, c.yDest, c.widthDest, c.heightDest, c.xSrc, c.ySrc, c.widthSrc, c.heightSrc,
                    dib.data(), info, DIB_RGB_COLORS, SRCCOPY);
      EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
      EXPECT_EQ(expected, pixelsOf(hwnd));
    }
}

// A whole-window copy of bit fields is copied in parts; every part loses its top bytes.
TEST_F(BlitTest, ABitFieldsBlockCopyClearsTheTopByteOfEveryPart) {
  constexpr int kWidth = 64, kHeight = 40;  // more pixels than one part
  const HWND hwnd = makeWindow(kWidth, kHeight);
  const std::vector<uint32_t> picture = numbered(kWidth, kHeight);
  std::vector<uint32_t> dib = picture;
  for (uint32_t& pixel : dib) pixel |= 0xCD000000u;
  const MaskedInfo info = maskedInfoOf(kWidth, -kHeight);
  const HDC hdc = GetDC(hwnd);
  EXPECT_EQ(kHeight, StretchDIBits(hdc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, dib.data(),
                                   reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
  EXPECT_EQ(picture, pixelsOf(hwnd));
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
  MaskedInfo swapped = maskedInfoOf(2, 2);  // bit fields other than 8-8-8 RGB
  std::swap(swapped.masks[0], swapped.masks[2]);
  EXPECT_EQ(0, StretchDIBits(hdc, 0, 0, 2, 2, 0, 0, 2, 2, pixels.data(), reinterpret_cast<const BITMAPINFO*>(&swapped),
                             DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(std::vector<uint32_t>(4, 0), pixelsOf(hwnd)) << "a refused call draws nothing";
  EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
}

}  // namespace
