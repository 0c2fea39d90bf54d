// kvhost_screen_test.cpp - the host's control windows on a real X display: a created control's
// window shows its pixels under the control's name and ProgID, hide and show take it off and put
// it back, and its close button releases the control. Without a display (or with KV_SCREEN=none)
// the cases skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/com/runtime/apartment.h"
#include "platform/user/screen.h"
#include "platform/user/test_hooks.h"
#include "tests/support/XScreen.h"
#include "tests/tools/kvhost/DecodedBmp.h"
#include "tools/kvhost/LibraryRegistration.h"
#include "tools/kvhost/ScriptRunner.h"

namespace {

constexpr DWORD kWaitMs = 5000;
constexpr int kMostSleeps = 50;  // of 100 ms each
const std::string kTitle = "p Pictor.KVActiveXComponent";

bool screenOff() {
  const char* const choice = std::getenv("KV_SCREEN");
  return choice != nullptr && std::string_view(choice) == "none";
}

class KvhostScreen : public testing::Test {
 protected:
  void SetUp() override {
    if (screenOff() || !kvuser::screenInUse()) GTEST_SKIP() << "no display is used";
    ASSERT_TRUE(x.isOpen());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::string error;
    ASSERT_EQ(S_OK, runRegistration(KV_PICTOR_LIBRARY, RegistrationStep::Register, error)) << error;
    runner = std::make_unique<ScriptRunner>(output, true);
  }

  void TearDown() override {
    if (runner == nullptr) return;
    runner.reset();
    CoUninitialize();
  }

  // Runs the lines of `script` under stop-on-error; 0, or 1 when a line failed.
  int run(const std::string& script) {
    std::istringstream lines(script);
    return runner->run(lines);
  }

  // Waits until `title` is mapped (or, with `mapped` false, is not) and returns its window.
  unsigned long window(bool mapped = true) {
    unsigned long found = 0;
    kvtest::pumpMessagesUntil([&] { return ((found = x.find(kTitle)) != 0) == mapped; }, kWaitMs);
    return found;
  }

  // Waits until the X window shows `expected` and returns what it last showed.
  std::vector<uint32_t> showing(unsigned long shown, const std::vector<uint32_t>& expected) {
    std::vector<uint32_t> seen;
    int width = 0, height = 0;
    kvtest::pumpMessagesUntil([&] { return (seen = x.image(shown, &width, &height)) == expected; }, kWaitMs);
    return seen;
  }

  kvtest::XScreen x;
  std::ostringstream transcript;
  HostOutput output{transcript};
  std::unique_ptr<ScriptRunner> runner;
};

TEST_F(KvhostScreen, AControlsWindowShowsItsPixelsUntilHidden) {
  const std::string shot = std::string(KV_SNAPSHOT_DIR) + "/shown.bmp";
  ASSERT_EQ(0, run("create p Pictor.KVActiveXComponent\nsnapshot p " + shot + "\n")) << transcript.str();
  const unsigned long shown = window();
  ASSERT_NE(0u, shown) << "a created control's window shows";
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = kvtest::decodedBmp(shot, width, height);
  ASSERT_EQ(360 * 288, static_cast<int>(pixels.size()));
  EXPECT_EQ(pixels, showing(shown, pixels));

  ASSERT_EQ(0, run("hide p\n")) << transcript.str();
  EXPECT_EQ(0u, window(false)) << "hide takes the window off the screen";
  ASSERT_EQ(0, run("show p\n")) << transcript.str();
  const unsigned long back = window();
  ASSERT_NE(0u, back) << "show puts it back";
  EXPECT_EQ(pixels, showing(back, pixels));

  ASSERT_EQ(0, run("release p\n")) << transcript.str();
  EXPECT_EQ(0u, window(false)) << "release closes the window";
}

TEST_F(KvhostScreen, TheCloseButtonReleasesTheControl) {
  ASSERT_EQ(0, run("create p Pictor.KVActiveXComponent\n")) << transcript.str();
  const unsigned long shown = window();
  ASSERT_NE(0u, shown);
  x.requestClose(shown);
  for (int i = 0; i < kMostSleeps && transcript.str().find("p closed from its window") == std::string::npos; ++i)
    ASSERT_EQ(0, run("sleep 100\n"));
  EXPECT_NE(std::string::npos, transcript.str().find("p closed from its window\n")) << transcript.str();
  EXPECT_EQ(0u, window(false)) << "the released control's window is gone";

  EXPECT_EQ(1, run("get p BackColor\n"));
  EXPECT_NE(std::string::npos, transcript.str().find("error: line 1: get p BackColor: hr = 0x80070057: "
                                                     "p was closed from its window"))
      << transcript.str();
  EXPECT_EQ(0, run("create p Pictor.KVActiveXComponent\nrelease p\n"))
      << "the name is free again: " << transcript.str();
}

}  // namespace
