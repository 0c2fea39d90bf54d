// The cursor display count: the cursor shows while the count is not negative.
#include "platform/user/cursorcount.h"

#include <gtest/gtest.h>

namespace {

bool showing() {
  CURSORINFO info = {};
  info.cbSize = sizeof info;
  EXPECT_TRUE(GetCursorInfo(&info));
  return (info.flags & CURSOR_SHOWING) != 0;
}

TEST(CursorCount, HidingTwiceNeedsShowingTwice) {
  ASSERT_TRUE(showing());
  const int start = ShowCursor(FALSE) + 1;
  EXPECT_EQ(start - 2, ShowCursor(FALSE));
  EXPECT_FALSE(showing());
  ShowCursor(TRUE);
  EXPECT_FALSE(showing());
  EXPECT_EQ(start, ShowCursor(TRUE));
  EXPECT_TRUE(showing());
}

TEST(CursorCount, InfoNeedsItsSize) {
  CURSORINFO info = {};
  EXPECT_FALSE(GetCursorInfo(&info));
  EXPECT_FALSE(GetCursorInfo(nullptr));
}

}  // namespace
