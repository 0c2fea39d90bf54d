// JKorvaWidget_test.cpp - the display widget with a real stream: frames pulled from a display
// reader, decoded and presented in each presentation mode, pacing and stop, the end-of-file
// message, the one-frame decode, snapshots, the background and the error numbers.
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/print.h"
#include "platform/gdi/print_test_hooks.h"
#include "platform/gdi/region.h"
#include "platform/gdi/test_hooks.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/JDisplayTestWindow.h"

namespace {

using kvtest::DisplayTestWindow;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 128, kFrameHeight = 64, kShownHeight = 32;  // a field of 128 x 32

// A video part with rates the test sets.
struct FakePart : WidgetVideoSource {
  // Atomic, so that the test can change a rate while the widget's rendering thread asks for it.
  std::atomic<int32_t> kind{4}, nominal{5000}, effective{5000}, skipValue{0};
  int32_t category() override { return kind; }
  int32_t nominalRate() override { return nominal; }
  int32_t effectiveRate() override { return effective; }
  double playRate() override { return 1.0; }
  int32_t skip() override { return skipValue; }
  int32_t pictureWidth() override { return kWidth; }
  int32_t pictureHeight() override { return kShownHeight; }
};

// Exposes the last DirectDraw result and the picture surface.
class TestWidget : public JKorvaWidget {
 public:
  using JKorvaWidget::JKorvaWidget;
  // Lets a test place a result code directly, without having to make a DirectDraw call fail.
  void setLastDDError(HRESULT code) { m_lastDDError = code; }
  IDirectDrawSurface2* picture() const { return m_picture != nullptr ? m_picture->object() : nullptr; }
};

// A window, a widget showing a 128 x 32 field 1:1, a stream of real frames and its decoder.
class JKorvaWidgetTest : public kvtest::DisplayDriverTest {
 protected:
  // The message list is shared by all test windows, so messages left by an earlier test are
  // dropped first. The reader is attached to the stream before a test writes to it.
  void SetUp() override {
    DisplayDriverTest::SetUp();
    initVlcTables();
    DisplayTestWindow::received().clear();
    window = std::make_unique<DisplayTestWindow>(0, 0, kWidth, kShownHeight);
    widget = std::make_unique<TestWidget>(window->handle);
    cam = std::make_unique<SoftCam>(StreamInfo::fromVideoInfo(kWidth, kFrameHeight, 0, 5000, 0), 131072, true);
    sucker.watchOne(cam.get());
  }
  // The order follows the raw pointers: the widget uses the decoder and the window, the decoder
  // reads from the sucker, and the sucker watches the stream. Each user goes, or is detached,
  // before what it uses.
  void TearDown() override {
    widget.reset();
    decoder.reset();
    sucker.watchOne(nullptr);
    cam.reset();
    window.reset();
    DisplayDriverTest::TearDown();
  }

  // Puts the widget in `mode` and gives it a decoder of the mode's frame-buffer type.
  void present(int mode) {
    // The source rectangle ends at 129 and 33 while the destination ends at 128 and 32; this pair
    // gives the 1:1 picture that the pixel comparisons need.
    widget->SetPictureSize(kWidth, kShownHeight);
    ASSERT_EQ(mode, widget->SetVideoMode(mode));
    widget->SetSourceRect(0, 0, kWidth + 1, kShownHeight + 1);
    widget->SetDestRect(0, 0, kWidth, kShownHeight);
    // Type 3 is YUY2 with two bytes per pixel, type 2 is RGB with four. The decoder must write
    // what the mode's picture surface holds.
    type = (mode == 3 || mode == 5) ? 3 : 2;
    output.assign(static_cast<size_t>(kWidth) * kShownHeight, 0);
    // The pitch is asked for only after the mode has been set. Assigning here destroys any former
    // decoder, so a test that calls this repeatedly first detaches the old one from the widget.
    decoder =
        std::make_unique<MMXDecoder_zest>(kWidth, kFrameHeight, 0, type, reinterpret_cast<uint8_t*>(output.data()),
                                          widget->GetPicturePitch(), &sucker, 3, nullptr, "");
    widget->setDecoder(decoder.get(), false);
  }

  std::vector<uint32_t> frame(uint32_t seed) { return packRandomFrame(kWidth, kFrameHeight, seed, kFrameFirstField); }

  // The byte offset of the picture surface's memory from a 64-byte boundary (0 in GDI mode).
  // Taken under the widget lock, so that the rendering thread does not hold the surface.
  size_t pictureMisalignment() const {
    if (widget->picture() == nullptr) return 0;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    widget->lock();
    const HRESULT locked = widget->picture()->Lock(nullptr, &desc, DDLOCK_WAIT, 0);
    // Only the address is wanted, so the surface is released at once; the pointer is used below as
    // a number and never read through.
    if (locked == DD_OK) widget->picture()->Unlock(nullptr);
    widget->unlock();
    EXPECT_EQ(DD_OK, locked);
    return reinterpret_cast<uintptr_t>(desc.lpSurface) % 64;
  }

  // The picture a separate decoder makes of `words`, in the frame-buffer type in use. The decoder
  // picks its YUY2 writer by the output's 64-byte alignment and the writers round differently
  // (by one level), so the reference is decoded at the picture surface's alignment.
  std::vector<uint32_t> reference(std::vector<uint32_t> words) {
    words = withSpareWords(std::move(words));
    const size_t words32 = static_cast<size_t>(kWidth) * kShownHeight;
    // The 16 extra words are 64 bytes, enough room to move the start by the at most 63 bytes that
    // the alignment may need.
    std::vector<uint32_t> storage(words32 + 16, 0);
    uint8_t* base = reinterpret_cast<uint8_t*>(storage.data());
    // Moves the start forward to the surface's offset from a 64-byte boundary. With storage at
    // offset 16 and the surface at 32, (64 + 32 - 16) % 64 moves it 16 bytes on, to offset 32.
    base += (64 + pictureMisalignment() - reinterpret_cast<uintptr_t>(base) % 64) % 64;
    const int32_t pitch = kWidth;
    MMXDecoder_zest single(kWidth, kFrameHeight, 0, type, nullptr, pitch, nullptr, 3, nullptr, "");
    single.decodeTimedWithLength(words.data(), static_cast<int32_t>(words.size()), type, base, pitch);
    // YUY2 packs two pixels in a word, so the 128 x 32 field takes 2048 words there and 4096 in
    // RGB.
    std::vector<uint32_t> picture(type == 3 ? words32 / 2 : words32);
    std::memcpy(picture.data(), base, picture.size() * 4);
    return picture;
  }

  // Returns when the rendering thread has set the flag, or fails after 2 s. The widget is given
  // the part's address, so the part has to live until stop().
  void startPlaying(FakePart& part) {
    JFlag started(true, false);
    widget->playPart(window->handle, &started, &part);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.handle, 2000));
  }

  // Publishes `words` every 30 ms until `shown` holds (asked under the widget lock), at most 2 s.
  bool publishUntil(const std::vector<uint32_t>& words, const std::function<bool()>& shown) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
      // The same frame is written on every round, so a pass of the rendering thread that misses
      // one copy finds the next.
      cam->writeFrame(words.data(), static_cast<uint32_t>(words.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      widget->lock();
      const bool done = shown();
      widget->unlock();
      if (done) return true;
    }
    return false;
  }

  // A picture of the frame-buffer type in use as the window shows it: RGB without its unused
  // byte, YUY2 converted with the integer BT.601 formulas.
  std::vector<uint32_t> asShown(const std::vector<uint32_t>& picture) const {
    if (type != 3) {
      std::vector<uint32_t> rgb = picture;
      for (uint32_t& pixel : rgb) pixel &= 0xFFFFFF;
      return rgb;
    }
    // Values outside 0 to 255 can come out of the formulas and would spill into the neighbouring
    // colour when shifted.
    auto clamp = [](int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); };
    std::vector<uint32_t> rgb;
    for (const uint32_t pair : picture) {
      const int cb = static_cast<int>((pair >> 8) & 0xFF) - 128, cr = static_cast<int>(pair >> 24) - 128;
      // A word holds the first luma, Cb, the second luma and Cr from its lowest byte up, so both
      // pixels share one pair of colour differences.
      for (const int y : {static_cast<int>(pair & 0xFF), static_cast<int>((pair >> 16) & 0xFF)}) {
        const int c = 298 * (y - 16);
        // With neutral colour, luma 16 gives (0 + 128) >> 8 = 0 and luma 235 gives (65262 + 128)
        // >> 8 = 255; adding 128 rounds to nearest.
        rgb.push_back(clamp((c + 409 * cr + 128) >> 8) << 16 | clamp((c - 100 * cb - 208 * cr + 128) >> 8) << 8 |
                      clamp((c + 516 * cb + 128) >> 8));
      }
    }
    return rgb;
  }

  // The window's pixels without their unused byte.
  std::vector<uint32_t> windowColours() {
    int width = 0;
    std::vector<uint32_t> shown = window->pixels(&width);
    for (uint32_t& pixel : shown) pixel &= 0xFFFFFF;
    return shown;
  }

  std::unique_ptr<DisplayTestWindow> window;
  std::unique_ptr<TestWidget> widget;
  std::unique_ptr<SoftCam> cam;
  SoftSucker sucker{};
  std::unique_ptr<MMXDecoder_zest> decoder;
  // The decoder made by present() writes here through a raw pointer, so the vector must not be
  // reallocated while that decoder is in use.
  std::vector<uint32_t> output;
  // Set by present() and read by reference() and asShown(), which therefore describe the mode
  // presented last.
  uint32_t type = 2;
};

TEST_F(JKorvaWidgetTest, PlayingPresentsDecodedFramesInEveryMode) {
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    present(mode);
    if (mode >= 4) widget->reshowOverlay();
    FakePart part;
    startPlaying(part);
    // The seed differs from mode to mode, so a picture left in the window by the former mode
    // cannot pass for the new one.
    const std::vector<uint32_t> words = frame(static_cast<uint32_t>(mode));
    // GDI paints the window; DirectDraw blits the picture onto the primary under the window
    // (converting YUY2) or shows the overlay over the colour key there.
    const std::vector<uint32_t> expected = asShown(reference(words));
    EXPECT_TRUE(publishUntil(words, [&] { return windowColours() == expected; }));
    widget->stop();
    EXPECT_EQ(0, widget->isRunning());
    // Stopping ends the thread but does not hide the overlay.
    if (mode >= 4) {
      EXPECT_TRUE(kvtest::ddrawOverlayOf(widget->picture()).shown);
    }
    // The widget goes back to GDI and lets go of the decoder before the decoder is destroyed.
    widget->SetVideoMode(1);
    widget->setDecoder(nullptr, false);
    decoder.reset();
  }
}

// The window is painted once for each new field, not on the passes that find none (GDI paints
// and DirectDraw presents, overlays included, all end in one StretchDIBits onto the window).
TEST_F(JKorvaWidgetTest, EachNewFieldIsPaintedOnce) {
  for (const int mode : {1, 2, 4, 5}) {
    SCOPED_TRACE(mode);
    present(mode);
    if (mode >= 4) widget->reshowOverlay();
    FakePart part;
    startPlaying(part);
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const std::vector<uint32_t> words = frame(40 + seed);
      const std::vector<uint32_t> expected = asShown(reference(words));
      // Read before the frame is written, so the one paint it causes falls inside the count.
      const size_t before = kvtest::stretchDIBitsCalls();
      cam->writeFrame(words.data(), static_cast<uint32_t>(words.size()));
      bool shown = false;
      for (int n = 0; n < 200 && !shown; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Holding the widget lock keeps the rendering thread from painting while the window is
        // read.
        widget->lock();
        shown = windowColours() == expected;
        widget->unlock();
      }
      ASSERT_TRUE(shown);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // five periods with no new field
      // A repaint on idle passes would add about five calls during the pause at the 20 ms period,
      // so an exact count catches it.
      EXPECT_EQ(before + 1, kvtest::stretchDIBitsCalls());
    }
    widget->stop();
    widget->SetVideoMode(1);
    widget->setDecoder(nullptr, false);
    decoder.reset();
  }
}

TEST_F(JKorvaWidgetTest, AWindowPartlyOffTheScreenShowsItsVisiblePartInDirectDraw) {
  for (const int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    // The window's pixel (40, 8) now lies at the screen's origin; everything left of it or above
    // it is off the screen.
    MoveWindow(window->handle, -40, -8, kWidth, kShownHeight, FALSE);
    present(mode);
    const std::vector<uint32_t> words = frame(20 + static_cast<uint32_t>(mode));
    cam->writeFrame(words.data(), static_cast<uint32_t>(words.size()));
    // No thread is started: the frame is already in the stream, and this call decodes and presents
    // it on the test's own thread.
    ASSERT_EQ(0, widget->decodeOneFrameAt(2500));
    const std::vector<uint32_t> picture = asShown(reference(words));
    const std::vector<uint32_t> shown = windowColours();
    ASSERT_EQ(picture.size(), shown.size());
    for (int y = 0; y < kShownHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const size_t at = static_cast<size_t>(y) * kWidth + x;
        // The picture must be cropped, not shifted: the first visible pixel shows picture[8 * 128
        // + 40], which is element 1064, and the hidden pixels stay 0.
        ASSERT_EQ(x >= 40 && y >= 8 ? picture[at] : 0u, shown[at]) << x << "," << y;
      }
    widget->SetVideoMode(1);
    widget->setDecoder(nullptr, false);
    decoder.reset();
  }
}

TEST_F(JKorvaWidgetTest, PlayTwiceKeepsTheFirstThreadAndStopWakesTheTimerAtOnce) {
  present(1);
  FakePart slow;
  // A rate of 100 is 1.00 per second, hence a period of 1000 ms, long enough to tell a woken timer
  // from one that ran out.
  slow.nominal = 100;  // one frame a second
  startPlaying(slow);
  EXPECT_EQ(1, widget->isRunning());
  JFlag second(true, false);
  widget->playPart(window->handle, &second, &slow);
  // The second flag stays unset because play on a running widget starts no other thread that would
  // set it.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(second.handle, 50));
  const auto before = Clock::now();
  widget->stop();
  // Half the timer's period: a stop that waited for the next tick could take up to a full second.
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(0, widget->isRunning());
  // No frame was ever published, so the result is the same -1 that decodeOneFrameAt gives when it
  // finds none.
  EXPECT_EQ(-1, widget->frameResult());
}

TEST_F(JKorvaWidgetTest, TheRateMeterMeasuresTheShownFrames) {
  present(1);
  FakePart part;  // 50 per second: a 20 ms timer
  startPlaying(part);
  const std::vector<uint32_t> words = frame(7);
  for (int n = 0; n < 60; ++n) {
    cam->writeFrame(words.data(), static_cast<uint32_t>(words.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read while the thread still runs. The 60 writes take at least 1.2 s, and the limits are wide
  // because sleeps on a busy machine last longer than asked.
  const double rate = widget->realFrameRate();
  widget->stop();
  EXPECT_GT(rate, 5.0);
  EXPECT_LT(rate, 200.0);
}

TEST_F(JKorvaWidgetTest, PollingKeepsTheOverlayOverAMovingWindow) {
  present(4);
  widget->reshowOverlay();
  widget->setPolling(true);
  EXPECT_TRUE(widget->isPolling());
  // No rendering thread runs in this test, so only the polling can clear this flag and move the
  // overlay.
  widget->setRelayoutPending(true);
  MoveWindow(window->handle, 200, 100, kWidth, kShownHeight, FALSE);
  bool followed = false;
  for (int n = 0; n < 200 && !followed; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const RECT dest = kvtest::ddrawOverlayOf(widget->picture()).dest;
    // The overlay's rectangle is in screen coordinates, so it has to start at the window's new
    // position, 200 and 100. The loop allows about 2 s.
    followed = dest.left == 200 && dest.top == 100 && !widget->relayoutPending();
  }
  widget->setPolling(false);
  EXPECT_FALSE(widget->isPolling());
  EXPECT_TRUE(followed);
}

TEST_F(JKorvaWidgetTest, EndOfFilePostsOnceAndAStoppedWatchPostsNothing) {
  JFlag eof(true, false);
  widget->watchEndOfFile(window->handle, &eof);
  eof.set();
  // The message is posted from the watching thread and reaches the window only when this thread
  // pumps its queue.
  const bool posted = kvtest::pumpMessagesUntil([] { return !DisplayTestWindow::received().empty(); }, 2000);
  ASSERT_TRUE(posted);
  EXPECT_EQ(static_cast<UINT>(WM_USER + 8), DisplayTestWindow::received()[0].first);
  // The message carries the flag's address, which tells the receiver whose end of file it was.
  EXPECT_EQ(reinterpret_cast<LPARAM>(&eof), DisplayTestWindow::received()[0].second);
  widget->watchEndOfFile(0, nullptr);

  DisplayTestWindow::received().clear();
  JFlag other(true, false);
  widget->watchEndOfFile(window->handle, &other);
  // Stopping sets the flag itself to wake the waiting thread, and that wake-up must not be taken
  // for an end of file.
  widget->watchEndOfFile(0, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other.handle, 0)) << "stopping releases the waiting thread";
  // The condition never holds, so this pumps for the whole 50 ms and gives a wrongly posted
  // message time to arrive.
  kvtest::pumpMessagesUntil([] { return false; }, 50);
  EXPECT_TRUE(DisplayTestWindow::received().empty());
}

TEST_F(JKorvaWidgetTest, DecodeOneFrameWaitsOnePeriodOnceForAFrame) {
  present(1);
  const auto before = Clock::now();
  EXPECT_EQ(-1, widget->decodeOneFrameAt(2500));
  // A rate of 2500 means 100000 / 2500 = 40 ms; the limit of 35 leaves some room for timer
  // accuracy.
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(35)) << "one 40 ms wait";
  EXPECT_EQ(-1, widget->decodeOneFrameAt(0)) << "no rate: no wait";

  const std::vector<uint32_t> words = frame(11);
  cam->writeFrame(words.data(), static_cast<uint32_t>(words.size()));
  EXPECT_EQ(0, widget->decodeOneFrameAt(2500));
  std::vector<uint32_t> expected = reference(words);
  // The decoder's own output is compared with all four bytes of each pixel; the window comparison
  // below drops the unused one.
  EXPECT_EQ(expected, output);
  for (uint32_t& pixel : expected) pixel &= 0xFFFFFF;
  EXPECT_EQ(expected, windowColours());

  // The widget hands out a pointer to its region handle, so the old region is deleted before a new
  // handle is stored in its place.
  DeleteObject(*widget->backgroundRegion());
  *widget->backgroundRegion() = CreateRectRgn(0, 0, kWidth, kShownHeight);
  widget->fillBackground();
  // The region covers the whole client area, so the background hides the picture completely and
  // the refresh has something to restore.
  EXPECT_EQ(std::vector<uint32_t>(expected.size(), 0u), windowColours());
  widget->refresh();
  EXPECT_EQ(expected, windowColours()) << "refresh shows the retained frame again";
}

TEST_F(JKorvaWidgetTest, AWindowMadeAfterPlayIsWaitedFor) {
  JKorvaWidget late(0);
  late.SetPictureSize(kWidth, kShownHeight);
  present(1);
  // The fixture's widget has the same decoder but is never played here, so only this widget's
  // thread decodes with it.
  late.setDecoder(decoder.get(), false);
  FakePart part;
  JFlag started(true, false);
  // The thread starts and reports itself even though the window handle is 0.
  late.playPart(0, &started, &part);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.handle, 2000));
  const std::vector<uint32_t> words = frame(5);
  cam->writeFrame(words.data(), static_cast<uint32_t>(words.size()));
  // Three periods of 20 ms, time enough for a frame to be counted if it were wrongly taken as
  // shown.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(0.0, late.realFrameRate()) << "nothing is shown without a window";
  late.SetWindow(window->handle);
  bool shown = false;
  for (int n = 0; n < 60 && !shown; ++n) {
    cam->writeFrame(words.data(), static_cast<uint32_t>(words.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    shown = late.realFrameRate() > 0.0;
  }
  late.stop();
  EXPECT_TRUE(shown);
}

TEST_F(JKorvaWidgetTest, SnapshotUsesTwentyFourBitsForAnUnknownDepth) {
  present(1);
  // The process id keeps test processes that run at the same time from writing to the same file.
  const std::string path = testing::TempDir() + "/widget_snapshot_" + std::to_string(GetCurrentProcessId()) + ".bmp";
  EXPECT_EQ(0, widget->snapshot(path.c_str(), 12));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, file);
  // The file header of 14 bytes and the info header of 40 bytes.
  unsigned char header[54] = {};
  EXPECT_EQ(54u, std::fread(header, 1, sizeof header, file));
  std::fclose(file);
  std::remove(path.c_str());
  // Bytes 28 and 29 hold the bits per pixel and bytes 18 and 19 the low half of the width, low
  // byte first. The asked depth of 12 has to come out as 24.
  EXPECT_EQ(24, header[28] | header[29] << 8);
  EXPECT_EQ(kWidth, header[18] | header[19] << 8);
}

TEST_F(JKorvaWidgetTest, SnapshotWithoutAPictureWritesNothingAndSaysSo) {
  const std::string path = testing::TempDir() + "/widget_no_picture_" + std::to_string(GetCurrentProcessId()) + ".bmp";
  widget->SetPictureSize(kWidth, kShownHeight);
  ASSERT_EQ(1, widget->SetVideoMode(1));
  EXPECT_EQ(KVERR_NOTPLAYING, widget->snapshot(path.c_str(), 24)) << "no decoder";
  // This decoder is made with no output memory, so although one is attached there is no picture to
  // save.
  MMXDecoder_zest idle(kWidth, kFrameHeight, 0, 2, nullptr, widget->GetPicturePitch(), &sucker, 3, nullptr, "");
  widget->setDecoder(&idle, false);
  EXPECT_EQ(KVERR_NOTPLAYING, widget->snapshot(path.c_str(), 24)) << "a decoder without output";
  // The local decoder dies at the end of the test, before TearDown destroys the widget, so it is
  // detached here.
  widget->setDecoder(nullptr, false);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(JKorvaWidgetTest, SnapshotAnswersTheErrorNumberOfTheFileThatFailed) {
  present(1);
  const std::string folder = testing::TempDir() + "/widget_snapshot_" + std::to_string(GetCurrentProcessId());
  // Only the folder itself is made; its subfolder "missing" must not exist, so that the first case
  // fails on the path.
  std::filesystem::create_directories(folder);
  const struct {
    std::string path;
    int number;
  } cases[] = {
      {folder + "/missing/shot.bmp", KVERR_PATHNOTFOUND},
      {folder, KVERR_ACCESSDENIED},           // a folder, not a file
      {"/sys/shot.bmp", KVERR_ACCESSDENIED},  // a folder nobody may write in
      {"/dev/full", KVERR_UNKNOWNERROR},      // a full disk, which has no number of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.number, widget->snapshot(c.path.c_str(), 24));
  }
  std::filesystem::remove_all(folder);
}

TEST_F(JKorvaWidgetTest, PrintingCentresThePictureAndWritesTheTitle) {
  present(1);
  // The picture is made solid red by writing the decoder's output directly; no frame is decoded.
  std::fill(output.begin(), output.end(), 0x00FF0000u);
  // The record of printed documents outlives a test, so it is emptied before and after.
  kvtest::resetPrinting();
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  // These flags ask for the default printer's device context without showing a dialog.
  dialog.Flags = PD_RETURNDC | PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlgA(&dialog));
  DOCINFOW document{};
  document.cbSize = sizeof document;
  document.lpszDocName = u"picture";
  ASSERT_GT(StartDocW(dialog.hDC, &document), 0);
  StartPage(dialog.hDC);
  EXPECT_EQ(0, widget->printPicture(dialog.hDC, u"Title"));
  EndPage(dialog.hDC);
  EndDoc(dialog.hDC);
  DeleteDC(dialog.hDC);
  const std::vector<kvtest::PrintedDocument> printed = kvtest::printedDocuments();
  ASSERT_EQ(1u, printed.size());
  ASSERT_EQ(1u, printed[0].pages.size());
  const kvtest::PrintedPage& page = printed[0].pages[0];
  auto at = [&](int x, int y) { return page.pixels[static_cast<size_t>(y) * page.width + x] & 0xFFFFFF; };
  EXPECT_EQ(0xFF0000u, at(page.width / 2, page.height / 2));
  // 32 rows at 96 dots per inch become about 33 at 100, so the centred picture ends some 17 rows
  // below the middle and row 40 is blank paper.
  EXPECT_EQ(0xFFFFFFu, at(page.width / 2, page.height / 2 + 40)) << "the picture is 32 x 100/96 rows high";
  EXPECT_EQ(0xFFFFFFu, at(page.width - 1, page.height - 1));
  bool inked = false;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 16; ++y) inked = inked || at(x, y) != 0xFFFFFFu;
  EXPECT_TRUE(inked) << "the title is written at the top-left corner";
  kvtest::resetPrinting();
}

TEST_F(JKorvaWidgetTest, BackgroundColourFillsTheRegionAndBecomesTheColourKey) {
  widget->setBackgroundColor(0x00332211);
  // GDI colours keep red in the lowest byte and the colour key keeps blue there, so 0x00332211
  // turns into 0x00112233.
  EXPECT_EQ(0x00112233u, widget->colorKey());
  DeleteObject(*widget->backgroundRegion());
  *widget->backgroundRegion() = CreateRectRgn(0, 0, 8, 8);
  // Red in GDI's order; the window's pixels read it back as 0xFF0000.
  widget->setBackgroundColor(0x000000FF);
  widget->fillBackground();
  int width = 0;
  const std::vector<uint32_t> pixels = window->pixels(&width);
  ASSERT_EQ(kWidth, width);
  EXPECT_EQ(0xFF0000u, pixels[0] & 0xFFFFFF);
  // Column 9 lies outside the 8 x 8 region and keeps its initial 0.
  EXPECT_EQ(0u, pixels[9] & 0xFFFFFF);
}

// The codes are placed in the widget directly. Several results share one number, such as 8 for a
// bad pixel format and for missing overlay hardware.
TEST_F(JKorvaWidgetTest, LastErrorNumberMapsDirectDrawResults) {
  const struct {
    uint32_t code;
    int number;
  } cases[] = {{0x8876017Cu, 5},
               {static_cast<uint32_t>(DDERR_INVALIDPIXELFORMAT), 8},
               {static_cast<uint32_t>(DDERR_NOOVERLAYHW), 8},
               {0x80070057u, 4},
               {static_cast<uint32_t>(DDERR_INVALIDMODE), 23},
               {0x887601E0u, 4},
               {0x88760005u, 2}};
  for (const auto& c : cases) {
    // The table holds the codes unsigned because failure codes have the top bit set and would be
    // negative as HRESULT.
    widget->setLastDDError(static_cast<HRESULT>(c.code));
    EXPECT_EQ(c.number, widget->lastErrorNumber()) << std::hex << c.code;
  }
}

}  // namespace
