// Regions: combination, box, hit test and filling; brushes and stock objects.
#include "platform/gdi/region.h"

#include "tests/support/GdiTest.h"

namespace {

using RegionTest = GdiTest;

TEST_F(RegionTest, CombinationsGiveTheExpectedPixels) {
  // The regions cover 0 to 19 and 10 to 29 on both axes, so (5, 5) lies in a only, (15, 15) in
  // both and (25, 25) in b only. AND leaves one square, 10 to 19, hence SIMPLEREGION; OR, XOR and
  // DIFF leave shapes that no single rectangle can describe. COPY ignores b.
  const struct {
    int mode, kind;
    bool inA, inBoth, inB;
  } cases[] = {{RGN_AND, SIMPLEREGION, false, true, false},
               {RGN_OR, COMPLEXREGION, true, true, true},
               {RGN_XOR, COMPLEXREGION, true, false, true},
               {RGN_DIFF, COMPLEXREGION, true, false, false},
               {RGN_COPY, SIMPLEREGION, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const HRGN a = CreateRectRgn(0, 0, 20, 20);
    const HRGN b = CreateRectRgn(10, 10, 30, 30);
    // CombineRgn writes into an existing region, so the destination is created first, empty.
    const HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(c.kind, CombineRgn(out, a, b, c.mode));
    EXPECT_EQ(c.inA, PtInRegion(out, 5, 5) != FALSE);
    EXPECT_EQ(c.inBoth, PtInRegion(out, 15, 15) != FALSE);
    EXPECT_EQ(c.inB, PtInRegion(out, 25, 25) != FALSE);
    EXPECT_FALSE(PtInRegion(out, 20, 5));  // right edges lie outside
    for (HRGN region : {a, b, out}) EXPECT_TRUE(DeleteObject(region));
  }
}

TEST_F(RegionTest, DifferenceOfTheWholeAreaIsEmpty) {
  const HRGN area = CreateRectRgn(0, 0, 640, 480);
  const HRGN picture = CreateRectRgn(0, 0, 640, 480);
  EXPECT_EQ(NULLREGION, CombineRgn(area, area, picture, RGN_DIFF));  // destination may be an operand
  // The box starts at 1 so that a 0 afterwards proves GetRgnBox wrote the empty box.
  RECT box{1, 1, 1, 1};
  EXPECT_EQ(NULLREGION, GetRgnBox(area, &box));
  EXPECT_EQ(0, box.right);
  EXPECT_EQ(ERROR, CombineRgn(area, area, 0x12345, RGN_OR));
  EXPECT_EQ(ERROR, CombineRgn(area, area, picture, 9));
  DeleteObject(area);
  DeleteObject(picture);
  // Neither the refused combinations nor the deleted handles may leave a region behind.
  EXPECT_EQ(before.regions, kvtest::gdiObjectCounts().regions);
}

TEST_F(RegionTest, FillPaintsOnlyTheRegionClippedToTheWindow) {
  const HWND hwnd = makeWindow(8, 4);
  paint(hwnd, std::vector<uint32_t>(32, 0x111111), 8, 4);
  // The frame reaches past the 8 x 4 window on every side, so filling it also tests clipping; the
  // hole takes out columns 2 to 5 of rows 1 and 2.
  const HRGN frame = CreateRectRgn(-5, -5, 20, 20);
  const HRGN hole = CreateRectRgn(2, 1, 6, 3);
  CombineRgn(frame, frame, hole, RGN_DIFF);
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const HDC hdc = GetDC(hwnd);
  EXPECT_TRUE(FillRgn(hdc, frame, red));
  // Filling with the null brush succeeds but paints nothing, so the red from the line above must
  // survive.
  EXPECT_TRUE(FillRgn(hdc, frame, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))));
  ReleaseDC(hwnd, hdc);
  const std::vector<uint32_t> pixels = pixelsOf(hwnd);
  EXPECT_EQ(0xFF0000u, pixels[0]);
  // These two pixels are the hole's first and last corners, (2, 1) and (5, 2); the red one after
  // them, (6, 2), is just past its excluded right edge.
  EXPECT_EQ(0x111111u, pixels[1 * 8 + 2]);
  EXPECT_EQ(0x111111u, pixels[2 * 8 + 5]);
  EXPECT_EQ(0xFF0000u, pixels[2 * 8 + 6]);
  DeleteObject(frame);
  DeleteObject(hole);
  DeleteObject(red);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
  EXPECT_NE(0u, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(0u, GetStockObject(6));
  EXPECT_EQ(before.brushes, kvtest::gdiObjectCounts().brushes);
}

}  // namespace
