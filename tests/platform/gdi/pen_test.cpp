// Pens and polylines: the pixels a line covers by width, selection and deletion.
#include "platform/gdi/pen.h"

#include "platform/gdi/pixel.h"
#include "tests/support/GdiTest.h"

namespace {

using PenTest = GdiTest;

TEST_F(PenTest, PolylinesCoverTheirPathAtThePensWidth) {
  const HWND hwnd = makeWindow(16, 16);
  paint(hwnd, std::vector<uint32_t>(16 * 16, 0xFFFFFF), 16, 16);
  const HDC hdc = GetDC(hwnd);
  const HPEN wide = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  ASSERT_NE(0u, wide);
  EXPECT_EQ(0u, SelectObject(hdc, wide)) << "the default pen";
  const POINT corner[] = {{2, 2}, {10, 2}, {10, 8}};
  EXPECT_TRUE(Polyline(hdc, corner, 3));
  // The 2-wide pen covers rows 2 and 3 on the horizontal leg and columns 10 and 11 on the vertical
  // one, so (6, 4), (9, 5) and (12, 5) stay white. At the end point (10, 8) the pen's full square
  // counts, which makes (11, 9) red.
  const struct {
    int x, y;
    bool red;
  } pixels[] = {{2, 2, true},  {6, 3, true},  {10, 2, true}, {11, 5, true}, {10, 8, true},
                {11, 9, true}, {1, 2, false}, {6, 4, false}, {9, 5, false}, {12, 5, false}};
  for (const auto& p : pixels)
    EXPECT_EQ(p.red ? RGB(255, 0, 0) : RGB(255, 255, 255), GetPixel(hdc, p.x, p.y)) << p.x << "," << p.y;

  const POINT one[] = {{0, 0}};
  EXPECT_FALSE(Polyline(hdc, one, 1));
  EXPECT_FALSE(Polyline(hdc, nullptr, 2));
  EXPECT_EQ(0u, CreatePen(5, 1, 0));
  // The pen is still selected here and its deletion succeeds, unlike that of a selected bitmap.
  EXPECT_TRUE(DeleteObject(wide));
  EXPECT_FALSE(DeleteObject(wide));
  const POINT row[] = {{0, 14}, {15, 14}};
  EXPECT_TRUE(Polyline(hdc, row, 2)) << "a deleted pen leaves the default pen selected";
  // The window was painted white, so black here proves that the default pen drew the line.
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(hdc, 0, 14));
  ReleaseDC(hwnd, hdc);
}

}  // namespace
