// DisplayScreen_test.cpp - the display control's presentation of a decoded frame on a real X
// display: a GDI stretch and DirectDraw overlays show on the screen what the window's pixels
// hold. Skips without a display.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"
#include "platform/user/screen.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/JDisplayTestWindow.h"
#include "tests/support/XScreen.h"

namespace {

constexpr int32_t kWidth = 128, kFrameHeight = 64, kShownHeight = 32;  // a field of 128 x 32
constexpr DWORD kWaitMs = 5000;

// A random frame decoded into `type` (2: RGB32, 3: YUY2) as the control's decoder writes it.
std::vector<uint32_t> decodedFrame(uint32_t seed, uint32_t type) {
  std::vector<uint32_t> words = withSpareWords(packRandomFrame(kWidth, kFrameHeight, seed, kFrameFirstField));
  const size_t words32 = static_cast<size_t>(kWidth) * kShownHeight;
  std::vector<uint32_t> storage(words32 + 16, 0);
  uint8_t* base = reinterpret_cast<uint8_t*>(storage.data());
  base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
  MMXDecoder_zest decoder(kWidth, kFrameHeight, 0, type, nullptr, kWidth, nullptr, 3, nullptr, "");
  decoder.decodeTimedWithLength(words.data(), static_cast<int32_t>(words.size()), type, base, kWidth);
  std::vector<uint32_t> picture(type == 3 ? words32 / 2 : words32);
  std::memcpy(picture.data(), base, picture.size() * 4);
  return picture;
}

class DisplayScreenTest : public kvtest::DisplayDriverTest {
 protected:
  void SetUp() override {
    if (!kvuser::screenInUse()) GTEST_SKIP() << "no display is used";
    DisplayDriverTest::SetUp();
    ASSERT_TRUE(x.isOpen());
    initVlcTables();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = 0x5720;
    wc.lpszClassName = "DisplayScreenWindow";
    ASSERT_NE(0, RegisterClassExA(&wc));
    window = CreateWindowExA(0, "DisplayScreenWindow", "display control on screen", WS_POPUP | WS_VISIBLE, 200, 100,
                             2 * kWidth, 2 * kShownHeight, 0, 0, 0x5720, nullptr);
    ASSERT_NE(0u, window);
    kvtest::pumpMessagesUntil([&] { return (shown = x.find("display control on screen")) != 0; }, kWaitMs);
    ASSERT_NE(0u, shown);
  }

  void TearDown() override {
    if (window == 0) return;
    DestroyWindow(window);
    UnregisterClassA("DisplayScreenWindow", 0x5720);
    // The next test finds its own window of the same title.
    EXPECT_TRUE(kvtest::pumpMessagesUntil([&] { return x.find("display control on screen") == 0; }, kWaitMs));
    DisplayDriverTest::TearDown();
  }

  // Waits until the X window shows the window's pixels; returns whether it did.
  bool screenShowsMemory() {
    std::vector<uint32_t> memory, seen;
    int width = 0, height = 0;
    return kvtest::pumpMessagesUntil(
        [&] {
          memory = kvtest::windowPixels(window, nullptr, nullptr);
          seen = x.image(shown, &width, &height);
          return !memory.empty() && memory == seen;
        },
        kWaitMs);
  }

  // Puts `display` in `mode` showing the picture at twice its size over the window.
  static void layOut(JDisplay& display, int mode) {
    display.SetPictureSize(kWidth, kShownHeight);
    ASSERT_EQ(mode, display.SetVideoMode(mode));
    display.SetSourceRect(0, 0, kWidth + 1, kShownHeight + 1);
    display.SetDestRect(0, 0, 2 * kWidth, 2 * kShownHeight);
  }

  kvtest::XScreen x;
  HWND window = 0;
  unsigned long shown = 0;
};

TEST_F(DisplayScreenTest, AGdiStretchOfADecodedFrameShowsTheWindowsPixels) {
  JDisplay display(window);
  layOut(display, 1);
  const std::vector<uint32_t> picture = decodedFrame(7, 2);
  display.PaintPicture(picture.data());
  const std::vector<uint32_t> memory = kvtest::windowPixels(window, nullptr, nullptr);
  ASSERT_EQ(static_cast<size_t>(4 * kWidth * kShownHeight), memory.size());
  EXPECT_EQ(picture[0] & 0xFFFFFF, memory[0]) << "the frame was painted";
  EXPECT_TRUE(screenShowsMemory());
}

TEST_F(DisplayScreenTest, OverlaysOfADecodedFrameShowTheWindowsPixels) {
  for (const auto& [mode, type] : {std::pair{4, 2u}, std::pair{5, 3u}}) {
    SCOPED_TRACE(mode);
    JDisplay display(window);
    layOut(display, mode);
    display.SetColorKey(0);  // the primary under the window is black
    display.WritePicture(decodedFrame(11 + static_cast<uint32_t>(mode), type).data());
    display.ShowOverlay();
    const std::vector<uint32_t> memory = kvtest::windowPixels(window, nullptr, nullptr);
    ASSERT_EQ(static_cast<size_t>(4 * kWidth * kShownHeight), memory.size());
    EXPECT_NE(std::vector<uint32_t>(memory.size(), 0u), memory) << "the overlay shows";
    EXPECT_TRUE(screenShowsMemory());
  }
}

}  // namespace
