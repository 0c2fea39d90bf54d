// Dropped files: a window's drop-target flag, and the names and point a drop handle carries.
#include "platform/user/shellapi.h"

#include "tests/platform/user/UserTest.h"

namespace {

using ShellApiTest = UserTest;

TEST_F(ShellApiTest, AcceptFilesTogglesOnlyTheDropTargetStyle) {
  const HWND hwnd = makeWindow();
  // Another style bit is set first and the whole value is compared, so a call that overwrote the
  // extended style instead of changing one bit would fail.
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, WS_EX_TOPMOST);
  DragAcceptFiles(hwnd, TRUE);
  EXPECT_EQ(LONG_PTR{WS_EX_TOPMOST | WS_EX_ACCEPTFILES}, GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  DragAcceptFiles(hwnd, FALSE);
  EXPECT_EQ(LONG_PTR{WS_EX_TOPMOST}, GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  DestroyWindow(hwnd);
}

TEST_F(ShellApiTest, QueriesCountNamesLengthsAndPoint) {
  const HDROP drop = DragCreateDrop({u"/tmp/a.asf", u"/data/second file.avi"}, {12, 34}, FALSE);
  ASSERT_NE(0u, drop);
  // The index 0xFFFFFFFF asks for the number of names instead of one name.
  EXPECT_EQ(2u, DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0));
  // With a null buffer the result is the name's length without its terminator: 6 for "/data/" plus
  // 15 for "second file.avi" gives 21.
  EXPECT_EQ(21u, DragQueryFileW(drop, 1, nullptr, 0));
  char16_t name[260] = {};
  EXPECT_EQ(10u, DragQueryFileW(drop, 0, name, 260));
  EXPECT_EQ(u"/tmp/a.asf", std::u16string(name));
  // Two names have indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(0u, DragQueryFileW(drop, 2, name, 260));
  POINT point = {};
  EXPECT_TRUE(DragQueryPoint(drop, &point));
  EXPECT_EQ(12, point.x);
  EXPECT_EQ(34, point.y);
  DragFinish(drop);
}

TEST_F(ShellApiTest, ShortBufferKeepsATerminatedPrefix) {
  const HDROP drop = DragCreateDrop({u"/recordings/long.asf"}, {0, 0}, TRUE);
  // The filler proves that the terminator comes from the call: six places hold five characters and
  // a zero.
  char16_t name[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(5u, DragQueryFileW(drop, 0, name, 6));
  EXPECT_EQ(u"/reco", std::u16string(name));
  POINT point = {};
  EXPECT_FALSE(DragQueryPoint(drop, &point)) << "a drop in the non-client area";
  DragFinish(drop);
}

TEST_F(ShellApiTest, EmptyDropHasNoFiles) {
  const HDROP drop = DragCreateDrop({}, {1, 2}, FALSE);
  EXPECT_EQ(0u, DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0));
  DragFinish(drop);
  // A zero handle counts as an empty drop.
  EXPECT_EQ(0u, DragQueryFileW(0, 0xFFFFFFFFu, nullptr, 0));
}

}  // namespace
