/*
 * Exercises the rules of device contexts and bitmaps: which handles may be selected, released or
 * deleted, and what becomes of a window's pixels when it is resized or destroyed. Handles pass
 * through creation, selection, deselection and deletion, and each test depends on that order
 * because a later call succeeds or fails by what an earlier one left selected or alive. Where an
 * error code matters, it is read straight after the refused call, before another call can replace
 * it.
 */
#include "platform/gdi/dc.h"

#include <gtest/gtest.h>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "tests/support/GdiTest.h"

namespace {

using DcTest = GdiTest;

TEST_F(DcTest, BitmapsAreSelectedIntoOneContextAndNotDeletedWhileSelected) {
  const HDC first = CreateCompatibleDC(0);
  const HDC second = CreateCompatibleDC(first);
  ASSERT_NE(0u, first);
  ASSERT_NE(0u, second);
  const HBITMAP bitmap = CreateCompatibleBitmap(first, 8, 8);
  ASSERT_NE(0u, bitmap);

  // SelectObject returns what was selected before, so this handle is kept to put the stock bitmap
  // back later.
  const HGDIOBJ stock = SelectObject(first, bitmap);
  EXPECT_NE(0u, stock) << "a new memory context holds the stock bitmap";
  EXPECT_EQ(stock, SelectObject(second, stock)) << "the stock bitmap goes into any number of contexts";
  // The bitmap is still in the first context, so the second refuses it and keeps its stock bitmap,
  // as the later successful selection shows by returning that one.
  EXPECT_EQ(0u, SelectObject(second, bitmap));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(FALSE, DeleteObject(bitmap));
  EXPECT_EQ(ERROR_BUSY, GetLastError());
  EXPECT_EQ(TRUE, DeleteObject(stock)) << "deleting the stock bitmap is harmless";

  EXPECT_EQ(TRUE, DeleteDC(first));
  EXPECT_EQ(stock, SelectObject(second, bitmap)) << "deleting a context deselects its bitmap";
  EXPECT_EQ(bitmap, SelectObject(second, stock));
  EXPECT_EQ(TRUE, DeleteObject(bitmap));
  EXPECT_EQ(FALSE, DeleteObject(bitmap));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_EQ(TRUE, DeleteDC(second));
  EXPECT_EQ(FALSE, DeleteDC(second));
}

TEST_F(DcTest, RefusesWrongHandlesAndSizes) {
  const HWND hwnd = makeWindow(3, 2);
  const HWND other = makeWindow(3, 2);
  EXPECT_EQ(0u, GetDC(0));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  EXPECT_EQ(0u, CreateCompatibleDC(0x12345678u));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());

  const HDC hdc = GetDC(hwnd);
  ASSERT_NE(0u, hdc);
  EXPECT_EQ(0, ReleaseDC(other, hdc)) << "released only by its own window";
  EXPECT_EQ(FALSE, DeleteDC(hdc)) << "a window context is released, not deleted";
  EXPECT_EQ(0u, CreateCompatibleBitmap(hdc, 0, 4));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // 65536 x 65536 is 2^32 pixels, a product that wraps to 0 in 32 bits; the size must be refused
  // for memory rather than pass as a tiny bitmap.
  EXPECT_EQ(0u, CreateCompatibleBitmap(hdc, 1 << 16, 1 << 16));
  EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
  const HBITMAP bitmap = CreateCompatibleBitmap(hdc, 1, 1);
  EXPECT_EQ(0u, SelectObject(hdc, bitmap)) << "bitmaps go into memory contexts only";
  EXPECT_EQ(TRUE, DeleteObject(bitmap));
  EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
  EXPECT_EQ(0, ReleaseDC(hwnd, hdc));
}

TEST_F(DcTest, ClientAreaFollowsTheWindowSizeAndKeepsSharedPixels) {
  const HWND hwnd = makeWindow(3, 2);
  EXPECT_TRUE(pixelsOf(hwnd).empty()) << "nothing painted yet";
  paint(hwnd, numbered(3, 2), 3, 2);

  // Going from 3 x 2 to 2 x 3 drops column 2 of both old rows, keeps columns 0 and 1 in place, and
  // adds a third row that reads 0.
  ASSERT_EQ(TRUE, MoveWindow(hwnd, 0, 0, 2, 3, FALSE));
  const HDC hdc = GetDC(hwnd);
  int width = 0, height = 0;
  const std::vector<uint32_t> shown = kvtest::windowPixels(hwnd, &width, &height);
  EXPECT_EQ(2, width);
  EXPECT_EQ(3, height);
  EXPECT_EQ((std::vector<uint32_t>{at(0, 0), at(1, 0), at(0, 1), at(1, 1), 0, 0}), shown);
  EXPECT_EQ(1, ReleaseDC(hwnd, hdc));

  ASSERT_EQ(TRUE, DestroyWindow(hwnd));
  // The old pixels are checked only after another window has opened and released a context, so the
  // test does not require them to go within DestroyWindow itself.
  const HWND next = makeWindow(1, 1);
  EXPECT_EQ(1, ReleaseDC(next, GetDC(next)));
  EXPECT_TRUE(pixelsOf(hwnd).empty()) << "a destroyed window's pixels are let go";
}

}  // namespace
