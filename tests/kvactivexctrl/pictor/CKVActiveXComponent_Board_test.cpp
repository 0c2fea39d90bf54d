// Board output, board on-screen text, OSD sources and text windows through the loaded control:
// the answers of a computer without boards and of one with a simulated board (in a child
// process), attaching OSD sources, and the text windows' place, removal and mouse messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/KVErrorCodes.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "platform/com/automation/bstr.h"
#include "platform/kernel/module.h"
#include "platform/registry/test_hooks.h"
#include "platform/user/user.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Checks board output, on-screen text and text windows through the control's dual interface, in
// two settings. BoardTest runs in a process without boards, where the board members report
// KVERR_NOKVPCIBOARD. BoardChildTest needs a simulated board that is installed before the library
// loads, so BoardOutput starts this same program again with an environment variable set and a
// filter for those tests. The child's exit code then decides the parent's result, and in a normal
// run the child tests skip themselves.
constexpr DISPID kLButtonDown = 7;

class BoardTest : public PictorControlTest {
 protected:
  // Returns the id the control gives for the text, which is the handle of the text's window; the
  // tests cast it back to HWND. It stays -1 if the call writes nothing.
  LONG textOut(const char16_t* text, LONG x, LONG y) {
    BSTR value = SysAllocString(text);
    LONG id = -1;
    dual->TextOut(value, x, y, 0x000000, 0xFFFFFF, &id);
    SysFreeString(value);
    return id;
  }
  // Gives the child's rectangle in the parent's client coordinates. Only the top left corner is
  // converted and the size is added to it: a child at screen (100, 50) to (140, 66) in a parent
  // whose client area starts at (80, 40) gives {20, 10, 60, 26}.
  static RECT placeIn(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    POINT origin{rect.left, rect.top};
    ScreenToClient(parent, &origin);
    return {origin.x, origin.y, origin.x + (rect.right - rect.left), origin.y + (rect.bottom - rect.top)};
  }
};

TEST_F(BoardTest, WithoutBoardsEveryBoardMemberAnswersSeven) {
  SHORT count = -1;
  dual->GetKVBoards(&count);
  EXPECT_EQ(0, count);
  LONG result = -7;
  // The two output-on members hand back the error code itself. The members below that return a
  // number or an id answer -1 and leave the code in the last error.
  dual->OutputToKVBoardOn(1, 1, &result);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, result);
  dual->OutputToKVBoardOnEx(1, 1, 0x1206, &result);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, result);
  dual->OutputToKVBoardOff(1, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, lastError());
  // The last error is cleared before each of the following checks, so that the code read
  // afterwards must come from the call under test and not from the one before.
  dual->SetLastError(0);
  dual->IsPlayingKVBoard(0, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, lastError());
  dual->SetLastError(0);
  SHORT sync = 5;
  dual->HasSync(1, &sync);
  EXPECT_EQ(-1, sync);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, lastError());
  dual->SetLastError(0);
  BSTR text = SysAllocString(u"camera 1");
  dual->DisplayOsd(text, 10, 10, 0xFFFFFF, 0, 128, 1, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, lastError());
  // These three have no result argument, so without a board the host just sees S_OK.
  EXPECT_EQ(S_OK, dual->UpdateOsd(0, text, 0, 0, 0));
  EXPECT_EQ(S_OK, dual->RemoveOsd(0));
  EXPECT_EQ(S_OK, dual->ClearOsd(1));
  SysFreeString(text);
}

TEST_F(BoardTest, AttachesOnlyVideoEntriesAsOsdSources) {
  LONG error = -7;
  dual->AttachSourceOsdId(111, 222, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  dual->DetachSourceOsdId(111, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);

  const LONG video = addSource(u"udp://127.0.0.1:40001");
  const LONG osd = addSource(u"udp://127.0.0.1:40002");
  // The comma before the port makes this an audio-only address; GetSourceType confirms it with 1
  // below.
  const LONG audio = addSource(u"udp://127.0.0.1:,40003");
  if (video == -1 || osd == -1 || audio == -1) GTEST_SKIP() << "network addresses are not parsed here";
  SHORT type = 0;
  dual->GetSourceType(audio, &type);
  ASSERT_EQ(1, type);
  // Both ids exist here, so the refusal concerns the kind of the second entry and not a missing
  // source as above.
  dual->AttachSourceOsdId(video, audio, &error);
  EXPECT_EQ(KVERR_UNCOMPATIBLESOURCE, error);
  dual->AttachSourceOsdId(video, osd, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  dual->DetachSourceOsdId(video, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  // Detaching what is not attached changes nothing.
  dual->DetachSourceOsdId(video, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
}

TEST_F(BoardTest, PlacesTextWindowsOverThePicture) {
  activate(true, {0, 0, 360, 288});
  // -1 for both coordinates centres the text. A text 40 pixels wide would start at (360 - 40) / 2
  // = 160.
  const LONG centred = textOut(u"hello", -1, -1);
  ASSERT_NE(0, centred);
  const HWND text = static_cast<HWND>(centred);
  EXPECT_EQ(window(), GetParent(text));
  RECT r = placeIn(window(), text);
  EXPECT_EQ((360 - (r.right - r.left)) / 2, r.left);
  EXPECT_EQ((288 - (r.bottom - r.top)) / 2, r.top);

  // Placed near the right edge, a text is moved in.
  const HWND edge = static_cast<HWND>(textOut(u"abcdef", 350, 0));
  r = placeIn(window(), edge);
  // Starting at 350 would leave 10 pixels for the text, so the control shifts it left until its
  // right edge meets the picture's edge at 360.
  EXPECT_EQ(360, r.right);

  // An unknown id is ignored and leaves the existing texts alone, while -1 further down removes
  // them all.
  dual->RemoveText(12345);
  EXPECT_TRUE(IsWindow(text));
  dual->RemoveText(centred);
  EXPECT_FALSE(IsWindow(text));
  EXPECT_TRUE(IsWindow(edge));
  textOut(u"more", 0, 0);
  dual->RemoveText(-1);
  EXPECT_FALSE(IsWindow(edge));
}

TEST_F(BoardTest, AClickOnATextReachesTheHostInTheTextsCoordinates) {
  activate();
  const HWND text = static_cast<HWND>(textOut(u"click me", 20, 30));
  ASSERT_NE(0u, text);
  // The position is packed with x in the low word and y in the high word: 4 | 6 << 16 is 393220,
  // the point (4, 6).
  SendMessageW(text, WM_LBUTTONDOWN, 1 /* left button */, 4 | 6 << 16);
  pumpFor(50);
  const std::vector<Delivery> clicks = delivered(kLButtonDown);
  ASSERT_EQ(1u, clicks.size());
  // Button flag, x and y. The text stands at (20, 30), so a point converted to the control's
  // coordinates would have come out near 24|36 instead.
  EXPECT_EQ(u"1|4|6", clicks[0].arguments);
}

TEST_F(BoardTest, TextOutExTakesTheFontItIsGiven) {
  activate();
  BSTR text = SysAllocString(u"big");
  BSTR face = SysAllocString(u"Arial");
  LONG small = 0, big = 0;
  // A null face and a size of 0 select the default font, whose window is 16 pixels high.
  dual->TextOutEx(text, 0, 0, 0, 0xFFFFFF, nullptr, 0, 1, 0, 0, 0, &small);
  dual->TextOutEx(text, 0, 0, 0, 0xFFFFFF, face, 36, 0, 1, 1, 0, &big);
  RECT smallRect{}, bigRect{};
  GetWindowRect(static_cast<HWND>(small), &smallRect);
  GetWindowRect(static_cast<HWND>(big), &bigRect);
  EXPECT_EQ(16, smallRect.bottom - smallRect.top);
  // Points are 1/72 inch, so the height is 36 * 96 / 72 = 48.
  EXPECT_EQ(48, bigRect.bottom - bigRect.top);  // 36 points at 96 pixels per inch
  SysFreeString(face);
  SysFreeString(text);
}

}  // namespace

// --- With a simulated second-generation board of two channels ---
//
// The board output list is built when the library is loaded, once per process; these tests run
// in a child process that installs the board before it loads the library.

namespace {

// Its presence alone marks the child; the value is not looked at.
constexpr const char* kChildVariable = "KV_PICTOR_BOARD_CHILD";

bool inBoardChild() { return std::getenv(kChildVariable) != nullptr; }

TEST(BoardOutput, RunsWithASimulatedBoardInAProcessOfItsOwn) {
  if (inBoardChild()) GTEST_SKIP() << "this is the child's run";
  char program[1024] = {};
  // Module 0 stands for the running program, so the child is this same test binary.
  ASSERT_GT(GetModuleFileNameA(0, program, sizeof program), 0u);
  // Has to be set before the process is created, because the child inherits the environment as it
  // is at that moment.
  ScopedEnv child(kChildVariable, "1");
  ChildProcess process(std::string(program) + " --gtest_filter=BoardChildTest.*");
  ASSERT_TRUE(process.started());
  // Waits up to two minutes. An empty result means that the child was still running, which is
  // reported apart from a child that ended with failures.
  const std::optional<DWORD> code = process.waitForExit(120000);
  ASSERT_TRUE(code.has_value()) << "the child did not end";
  EXPECT_EQ(0u, *code) << "a test of the child failed (its output is above)";
}

// Tests that need the simulated board. The set-up for the whole suite does its work once and only
// in the child; elsewhere it returns early, folder stays null and the suite's tear-down has
// nothing to undo.
class BoardChildTest : public BoardTest {
 protected:
  static void SetUpTestSuite() {
    if (!inBoardChild()) return;
    folder = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                       ("pictor-boards-" + std::to_string(std::random_device{}())));
    std::filesystem::create_directories(*folder);
    // The registry gets a folder of its own before the library is loaded, so nothing the control
    // stores or finds there is shared with another run.
    kvtest::resetRegistry((*folder / "registry").string());
    devices = new std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>>(kvboards::installKorvane2Board(2));
    // The library builds its board output list now, with the board installed; it stays loaded.
    ASSERT_NE(0u, LoadLibraryA(KV_PICTOR_LIBRARY));
  }
  static void TearDownTestSuite() {
    if (folder == nullptr) return;
    kvtest::resetRegistry("");
    std::filesystem::remove_all(*folder);
    delete folder;
    folder = nullptr;
  }
  void SetUp() override {
    // The skip leaves SetUp before the base class has created a control.
    if (!inBoardChild()) GTEST_SKIP() << "runs in the child of BoardOutput.RunsWithASimulatedBoardInAProcessOfItsOwn";
    BoardTest::SetUp();
  }
  // GoogleTest calls TearDown even after SetUp has skipped, so without this check the base would
  // clean up what it had not set up.
  void TearDown() override {
    if (inBoardChild()) BoardTest::TearDown();
  }
  LONG displayOsd(const char16_t* text, SHORT number) {
    BSTR value = SysAllocString(text);
    LONG id = -7;
    dual->DisplayOsd(value, 10, 10, 0xFFFFFF, 0x000000, 128, number, &id);
    SysFreeString(value);
    return id;
  }

  // Static because the suite functions that fill these have no test object, and because the board
  // and the loaded library outlive each single test.
  static std::filesystem::path* folder;
  static std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>>* devices;
};

std::filesystem::path* BoardChildTest::folder = nullptr;
std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>>* BoardChildTest::devices = nullptr;

TEST_F(BoardChildTest, ListsTheBoardsOutputsAndTheirSync) {
  SHORT count = 0;
  dual->GetKVBoards(&count);
  EXPECT_EQ(2, count);
  SHORT sync = -7;
  (*devices)[1]->setSync(false);
  // Outputs are numbered from 1 and the devices from 0, so output 2 is devices[1].
  dual->HasSync(2, &sync);
  EXPECT_EQ(0, sync);
  (*devices)[1]->setSync(true);
  dual->HasSync(2, &sync);
  EXPECT_EQ(1, sync);
  dual->SetLastError(0);
  // The board has two channels, so 3 is the first number past the end.
  dual->HasSync(3, &sync);
  EXPECT_EQ(-1, sync);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, lastError());
}

TEST_F(BoardChildTest, AnswersForOutputsItDoesNotFeed) {
  LONG result = -7;
  // An idle output is a normal answer: 0 with no error. Switching it off is refused with
  // KVERR_NOTPLAYING, and a number without a board gets a different code.
  dual->IsPlayingKVBoard(1, &result);
  EXPECT_EQ(0, result);
  EXPECT_EQ(KVERR_NOERROR, lastError());
  dual->OutputToKVBoardOff(1, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_NOTPLAYING, lastError());
  dual->OutputToKVBoardOff(3, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ(KVERR_NOKVPCIBOARD, lastError());
  dual->OutputToKVBoardOn(12345, 1, &result);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, result);
}

TEST_F(BoardChildTest, NumbersOsdTextsAcrossOutputs) {
  const LONG first = displayOsd(u"one", 1);
  ASSERT_GE(first, 0);
  // The outputs share one counter. If first is 0, "two" gets 1, the refused "nowhere" uses up no
  // number, and "three" gets 2 although earlier texts were removed by then.
  EXPECT_EQ(first + 1, displayOsd(u"two", 2));
  EXPECT_EQ(KVERR_UNKNOWNERROR, displayOsd(u"nowhere", 3));
  BSTR text = SysAllocString(u"uno");
  EXPECT_EQ(S_OK, dual->UpdateOsd(first, text, 0xFFFFFF, 0, 0));
  SysFreeString(text);
  EXPECT_EQ(S_OK, dual->RemoveOsd(first));
  EXPECT_EQ(S_OK, dual->ClearOsd(2));
  EXPECT_EQ(first + 2, displayOsd(u"three", 1));
}

TEST_F(BoardChildTest, FeedsAnOutputWithABoardSource) {
  const LONG id = addSource(u"pci://video:1[pal_bghi,composite,ubr:50]");
  if (id == -1) GTEST_SKIP() << "board addresses are not parsed here";
  LONG result = -7;
  // Knowing the source is not enough; it must be connected before it can feed an output.
  dual->OutputToKVBoardOn(id, 2, &result);
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, result);
  dual->ConnectId(id, 2, 1, 2000, &result);
  ASSERT_EQ(KVERR_NOERROR, result);
  // 0 is no valid output number, and it is refused even for a connected source.
  dual->OutputToKVBoardOn(id, 0, &result);
  EXPECT_EQ(KVERR_UNKNOWNERROR, result);
  dual->OutputToKVBoardOn(id, 2, &result);
  ASSERT_EQ(KVERR_NOERROR, result);
  EXPECT_TRUE((*devices)[1]->state().replay.has_value());
  dual->IsPlayingKVBoard(2, &result);
  // A fed output answers with the id of its source, and switching it off below returns that id
  // once more.
  EXPECT_EQ(id, result);
  // While the output replays, a text goes to the board.
  const uint32_t writes = (*devices)[1]->state().osdWrites;
  EXPECT_GE(displayOsd(u"live", 2), 0);
  // Exactly one more write than the count taken before the call shows that the text reached the
  // device and was not just stored.
  EXPECT_EQ(writes + 1, (*devices)[1]->state().osdWrites);
  dual->OutputToKVBoardOff(2, &result);
  EXPECT_EQ(id, result);
  EXPECT_EQ(KVERR_NOERROR, lastError());
  dual->IsPlayingKVBoard(2, &result);
  EXPECT_EQ(0, result);
}

}  // namespace
