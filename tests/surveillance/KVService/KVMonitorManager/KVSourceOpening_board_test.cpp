// What an open board source reports: "FrameSize=" and the board camera's frame size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "platform/registry/test_hooks.h"
#include "platform/win32.h"
#include "surveillance/KVService/KVMonitorManager/KVSource.h"
#include "tests/support/BoardRing.h"
#include "tests/support/RecordingNotifier.h"

namespace {

// Opens a camera on board 1 while channel 2 is held open as output, waits until frames were
// captured, and compares the source's text with four times the bandwidth of the camera's channel.
// The registry lives in a temporary directory named after the process, so parallel runs do not
// share it. Teardown runs backwards: source, output channel, board, registry, directory.
TEST(KVSourceOpeningOnABoard, FrameSizeTextGivesTheBoardsFrameSize) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kv-source-board-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  kvtest::resetRegistry(dir.string());
  {
    ScopedBoardRing ring(131072);
    kvboards::Korvane2BoardSetup setup;
    setup.framePeriodMs = 5;
    auto boards = kvboards::installKorvane2Board(2, setup);
    KorvaneChannel* output = KorvaneChannel::open(2, nullptr);  // a board camera needs an open channel
    ASSERT_NE(nullptr, output);

    SharedCam::CameraDesc desc;
    desc.setType(SharedCam::kLocal);
    desc.setBoard(1);
    desc.setSettingsMode(0);
    KVSource source(desc);
    RecordingNotifier consumer;
    // Preset text shows that a source that is not open clears it instead of leaving it.
    std::string text = "stale";
    source.frameSizeText(text);
    EXPECT_EQ("", text) << "not open";
    int context = 0;
    source.open(&consumer, &context, false, false);
    ASSERT_TRUE(within(5000, [&] { return source.isOpen(); }));
    // The simulated board codes frames of one size, so the figure is stable once frames flow.
    ASSERT_TRUE(within(5000, [&] { return boards[0]->capturedVideoFrames() > 2; }));
    source.frameSizeText(text);
    // Opened only to read the bandwidth, so it needs its own release below.
    KorvaneChannel* camerasChannel = KorvaneChannel::open(1, nullptr);  // one more reference
    ASSERT_NE(nullptr, camerasChannel);
    // Widened before multiplying, so the product cannot overflow 32 bits.
    EXPECT_EQ("FrameSize=" + std::to_string(int64_t{camerasChannel->getBandwidth()} * 4), text);
    EXPECT_GT(camerasChannel->getBandwidth(), 0);
    KorvaneChannel::release(camerasChannel);
    source.close();

    KorvaneChannel::release(output);
    kvboards::removeKorvane2Board(2);
    kvtest::resetDetectedBoardKind();
  }
  kvtest::resetRegistry("");
  std::filesystem::remove_all(dir);
}

}  // namespace
