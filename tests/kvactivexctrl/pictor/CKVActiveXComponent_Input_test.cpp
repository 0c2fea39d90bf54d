// Input reaching the host as events: keys with their low byte sign-extended, system keys, mouse
// buttons, moves and the wheel with unsigned coordinates, nothing while frozen, dropped files
// (shortcuts reported as their targets), DragAcceptFiles and ShowCursor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/base/Utf8.h"
#include "platform/user/cursorcount.h"
#include "platform/user/shellapi.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"

namespace {

namespace fs = std::filesystem;

constexpr DISPID kChar = 3;
constexpr DISPID kKeyDown = 4;
constexpr DISPID kKeyUp = 5;
constexpr DISPID kRButtonDown = 13;
constexpr DISPID kMouseWheel = 15;
constexpr DISPID kDropFiles = 21;
constexpr DISPID kSysKeyDown = 22;
constexpr DISPID kSysKeyUp = 23;

class ControlInput : public PictorControlTest {
 protected:
  // A missing event yields a marker text, so the caller's comparison fails readably instead of
  // back() being called on an empty vector.
  std::u16string lastOf(DISPID dispid) {
    const std::vector<Delivery> found = delivered(dispid);
    return found.empty() ? u"<none>" : found.back().arguments;
  }
  // The result starts at -1, so an answer that was not written cannot pass for a former value of 0
  // or 1.
  LONG dragAccept(LONG accept) {
    LONG was = -1;
    EXPECT_EQ(S_OK, dual->DragAcceptFiles(accept, &was));
    return was;
  }
  void drop(const std::vector<std::u16string>& files, POINT at) {
    send(WM_DROPFILES, DragCreateDrop(files, at, FALSE), 0);
  }
};

// For WM_CHAR, WM_KEYDOWN and WM_KEYUP the event carries the low byte of the key read as signed:
// 200 is 0xC8 and gives 200 - 256 = -56, 0x141 loses its high part and gives 0x41 = 65, and 0xFF
// gives -1. The system keys are not cut to a byte: 0x1241 arrives whole as 4673.
TEST_F(ControlInput, KeysPassTheirLowByteSignExtended) {
  activate();
  const struct {
    UINT message;
    WPARAM key;
    DISPID event;
    const char16_t* value;
  } cases[] = {{WM_CHAR, 200, kChar, u"-56"},
               {WM_CHAR, 'a', kChar, u"97"},
               {WM_KEYDOWN, 0x141, kKeyDown, u"65"},
               {WM_KEYUP, 0xFF, kKeyUp, u"-1"},
               {WM_SYSKEYDOWN, 0x1241, kSysKeyDown, u"4673"},
               {WM_SYSKEYUP, 0x12, kSysKeyUp, u"18"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(0, send(c.message, c.key, 0));
    EXPECT_EQ(c.value, lastOf(c.event));
  }
}

TEST_F(ControlInput, MouseMessagesPassFlagsAndUnsignedCoordinates) {
  activate();
  const struct {
    UINT message;
    DISPID event;
  } cases[] = {{WM_LBUTTONDBLCLK, 6}, {WM_LBUTTONDOWN, 7}, {WM_LBUTTONUP, 8},      {WM_MBUTTONDBLCLK, 9},
               {WM_MBUTTONDOWN, 10},  {WM_MBUTTONUP, 11},  {WM_RBUTTONDBLCLK, 12}, {WM_RBUTTONDOWN, 13},
               {WM_RBUTTONUP, 14},    {WM_MOUSEMOVE, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The flags are cut to their low 16 bits, so 0x10009 arrives as 9. The x word 0xFFFF must
    // arrive as 65535 and not as -1.
    EXPECT_EQ(0, send(c.message, 0x10009, MAKELPARAM(0xFFFF, 288)));  // captured outside: x = -1
    EXPECT_EQ(u"9|65535|288", lastOf(c.event));
  }
  // The wheel packs two values in wParam: the low word holds the flags (8) and the high word the
  // delta. The delta keeps its sign, unlike the coordinates, and comes last in the event.
  EXPECT_EQ(0, send(WM_MOUSEWHEEL, MAKEWPARAM(0x0008, static_cast<WORD>(-240)), MAKELPARAM(700, 40)));
  EXPECT_EQ(u"8|700|40|-240", lastOf(kMouseWheel));
}

TEST_F(ControlInput, FrozenClickFiresNothingUntilUnfrozen) {
  activate();
  LONG error = -1;
  dual->FreezeEvents(1, &error);
  send(WM_RBUTTONDOWN, 2, MAKELPARAM(1, 1));
  send(WM_SYSKEYDOWN, 0x12, 0);
  drop({u"/tmp/ignored.asf"}, {1, 1});  // its handle is released all the same (no leak)
  EXPECT_TRUE(delivered().empty());
  dual->FreezeEvents(0, &error);
  // The second click must give exactly one event. Two would mean that input arriving during the
  // freeze had been queued and replayed, not discarded.
  send(WM_RBUTTONDOWN, 2, MAKELPARAM(1, 1));
  EXPECT_EQ(1u, delivered(kRButtonDown).size());
}

TEST_F(ControlInput, ThreeDroppedFilesFireThreeEventsAtOnePoint) {
  activate();
  drop({u"/r/a.asf", u"/r/b.avi", u"/r/c.wav"}, {40, 50});
  const std::vector<Delivery> drops = delivered(kDropFiles);
  ASSERT_EQ(3u, drops.size());
  // The arguments are the file count, the zero-based index, the name and the drop point, so a host
  // can tell the last event of a drop by index 2 of 3.
  EXPECT_EQ(u"3|0|/r/a.asf|40|50", drops[0].arguments);
  EXPECT_EQ(u"3|1|/r/b.avi|40|50", drops[1].arguments);
  EXPECT_EQ(u"3|2|/r/c.wav|40|50", drops[2].arguments);
}

TEST_F(ControlInput, ShortcutsAreReportedAsTheirTargets) {
  activate();
  const fs::path folder =
      fs::temp_directory_path() / ("pictor_drop_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(folder);
  std::ofstream(folder / "a.asf") << "x";
  // The upper-case extension checks that shortcuts are recognised whatever the case of .lnk.
  fs::create_symlink(folder / "a.asf", folder / "camera.LNK");
  // The target moved.asf is not created, which leaves a dangling link.
  fs::create_symlink(folder / "moved.asf", folder / "lost.lnk");
  std::ofstream(folder / "notalink.lnk") << "x";
  const std::u16string base = kvcom::fromUtf8(folder.string());
  drop({base + u"/camera.LNK", base + u"/lost.lnk", base + u"/notalink.lnk"}, {1, 2});
  // The folder is removed before the ASSERT, which could otherwise return early and leave it on
  // disk.
  fs::remove_all(folder);
  const std::vector<Delivery> drops = delivered(kDropFiles);
  ASSERT_EQ(3u, drops.size());
  EXPECT_EQ(u"3|0|" + base + u"/a.asf|1|2", drops[0].arguments);
  EXPECT_EQ(u"3|1|" + base + u"/lost.lnk|1|2", drops[1].arguments) << "an unresolved shortcut keeps its name";
  EXPECT_EQ(u"3|2|" + base + u"/notalink.lnk|1|2", drops[2].arguments);
}

TEST_F(ControlInput, DragAcceptFilesAnswersTheFormerValueAndMarksTheWindow) {
  activate();
  EXPECT_EQ(0, dragAccept(1));
  // Accepting is a flag and not a count: after two accepts, the single dragAccept(0) below is
  // enough to clear the window style.
  EXPECT_EQ(1, dragAccept(1));
  EXPECT_NE(0, GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_EQ(1, dragAccept(0));
  EXPECT_EQ(0, GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(ControlInput, AcceptingBeforeTheWindowMarksItWhenItIsMade) {
  // No window exists yet, so the control has to remember the request and apply the style on
  // activation.
  EXPECT_EQ(0, dragAccept(1));
  activate();
  EXPECT_NE(0, GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(ControlInput, HidingTheCursorTwiceNeedsShowingItTwice) {
  activate();
  auto showing = [] {
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    return (info.flags & CURSOR_SHOWING) != 0;
  };
  ASSERT_TRUE(showing());
  // ShowCursor keeps a count, and the cursor shows while it is at least 0. From 0 the calls give
  // -1, -2 and -1, still hidden, and the last call brings it back to 0, which also leaves the
  // count as the test found it.
  dual->ShowCursor(0);
  dual->ShowCursor(0);
  dual->ShowCursor(1);
  EXPECT_FALSE(showing());
  dual->ShowCursor(1);
  EXPECT_TRUE(showing());
}

}  // namespace
