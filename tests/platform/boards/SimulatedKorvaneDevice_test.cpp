// Tests of the simulated first-generation board through its device file.
#include "platform/boards/SimulatedKorvaneDevice.h"

#include <gtest/gtest.h>

#include "platform/boards/device_memory_internal.h"
#include "platform/kernel/base/winerror.h"
#include "tests/platform/boards/SimulatedKorvaneBoardTest.h"

using namespace korvane_ioctl;

namespace {

// Checks a simulated one-channel board through its device name: its control codes, its buffers,
// and a capture and replay that pass through a recording ring. A buffer is allocated first, and
// the first word of its descriptor then names it to the capture and replay requests. The tests
// look at the same state from two sides, comparing replies to requests with what the device object
// reports.
TEST(SimulatedKorvaneDevice, CodesAreTheDriversControlCodes) {
  const struct {
    uint32_t code, function, access;
  } codes[] = {{KORVANE_IOCTL_INIT_CAPTURE2, 0xA28, 1},  {KORVANE_IOCTL_STOP_CAPTURE2, 0xA29, 2},
               {KORVANE_IOCTL_ALLOC_BUFFER, 0xA2A, 3},   {KORVANE_IOCTL_FREE_BUFFER, 0xA2B, 1},
               {KORVANE_IOCTL_INIT_AUTOPLAY2, 0xA2C, 1}, {KORVANE_IOCTL_CHANGE_PARAM, 0xA2D, 1},
               {KORVANE_STOP_AUTOPLAY2, 0xA2E, 2},       {KORVANE_GET_BANDWIDTH_, 0xA2F, 2},
               {KORVANE_IOCTL_GET_STATS, 0xA32, 1},      {KV_DRV_IOCTL_SETBWS, 0xA33, 2},
               {KORVANE_IOCTL_GETINFOS, 0xA34, 1},       {KORVANE_IOCTL_GETVERSION, 0xA35, 1}};
  // For example, function 0xA28 with access 1 gives 0x80000000 | 0x4000 | 0x28A0 = 0x800068A0.
  for (const auto& c : codes) EXPECT_EQ(CTL_CODE(0x8000, c.function, METHOD_BUFFERED, c.access), c.code);
}

class SimulatedKorvaneDeviceTest : public ::testing::Test {
 protected:
  void TearDown() override { kvboards::removeKorvaneBoard(1); }

  BoardRegistryDirectory registry;
  // Installed by a member initialiser, so it has to stay below registry: members are constructed
  // in order of declaration, and the board needs the test's registry directory to be set up first.
  std::vector<std::shared_ptr<kvboards::SimulatedKorvaneDevice>> devices = [] {
    kvboards::KorvaneBoardSetup setup;
    setup.framePeriodMs = 3;
    return kvboards::installKorvaneBoard(1, setup);
  }();
};

TEST_F(SimulatedKorvaneDeviceTest, BuffersAreBoardMemoryNamedByTheirFirstWord) {
  const DeviceHandle board("\\\\.\\Korvane1");
  const uint32_t size = 300;
  BufferDescriptor descriptor{};
  DWORD returned = 0;
  ASSERT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_ALLOC_BUFFER, &size, &descriptor, &returned));
  // Six words of four bytes. Word 0 names the block and word 1 holds its address.
  EXPECT_EQ(24u, returned);
  ASSERT_NE(0u, descriptor.word[1]);
  std::memset(kvboards::processAddress(descriptor.word[1]), 7, size);
  EXPECT_EQ(kvboards::processAddress(descriptor.word[1]), devices[0]->memory().address(descriptor.word[0]));
  BufferDescriptor forged = descriptor;
  // One flipped bit in word 3 makes the free fail although word 0 is still right: the other words
  // are checked too.
  forged.word[3] ^= 1;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, board.request(KORVANE_IOCTL_FREE_BUFFER, &forged, static_cast<uint8_t*>(nullptr)));
  EXPECT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_FREE_BUFFER, &descriptor, static_cast<uint8_t*>(nullptr)));
  EXPECT_EQ(0u, devices[0]->memory().blocks());
  // Makes the board answer with one word less, 20 bytes instead of 24, while the request still
  // succeeds.
  devices[0]->answerShortDescriptors(true);
  ASSERT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_ALLOC_BUFFER, &size, &descriptor, &returned));
  EXPECT_EQ(20u, returned);
}

TEST_F(SimulatedKorvaneDeviceTest, CapturesAndReplaysThroughTheRing) {
  RecordingRing ring;
  const DeviceHandle board("\\\\.\\Korvane1");
  const uint32_t size = 256;
  BufferDescriptor descriptor{};
  ASSERT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_ALLOC_BUFFER, &size, &descriptor));
  const InitCaptureRequest capture{17, 17, 1, 1, descriptor.word[0]};
  ASSERT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_INIT_CAPTURE2, &capture, static_cast<uint8_t*>(nullptr)));
  ASSERT_TRUE(waitFor([&] { return ring.publishedCount() >= 2; }));
  ASSERT_EQ(ERROR_SUCCESS,
            board.request(KORVANE_IOCTL_STOP_CAPTURE2, static_cast<uint8_t*>(nullptr), static_cast<uint8_t*>(nullptr)));
  StatisticsReply statistics{};
  ASSERT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_GET_STATS, static_cast<uint8_t*>(nullptr), &statistics));
  {
    std::lock_guard hold(ring.lock);
    // Equal because the capture was stopped before the statistics were read; a running one could
    // publish a frame in between.
    EXPECT_EQ(ring.published.size(), statistics.frameCount);
    // No frame source is set in this test, so the board publishes its default frames.
    EXPECT_EQ(kvboards::defaultBoardFrame(0x40000000u), ring.published[0].payload);
    ring.queued.push_back({9, 9});
  }
  const InitAutoplayRequest replay{17, {}, descriptor.word[0], 2};
  ASSERT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_INIT_AUTOPLAY2, &replay, static_cast<uint8_t*>(nullptr)));
  ASSERT_TRUE(waitFor([&] { return devices[0]->replayedVideoFrames() == 1; }));
  ASSERT_EQ(ERROR_SUCCESS,
            board.request(KORVANE_STOP_AUTOPLAY2, static_cast<uint8_t*>(nullptr), static_cast<uint8_t*>(nullptr)));
  EXPECT_EQ((std::vector<uint8_t>{9, 9}), devices[0]->lastReplayedVideoFrame());

  InfosReply infos{};
  devices[0]->setSync(false);
  ASSERT_EQ(ERROR_SUCCESS, board.request(KORVANE_IOCTL_GETINFOS, static_cast<uint8_t*>(nullptr), &infos));
  // Bit 0 is set when the signal is missing, so turning sync off turns the bit on.
  EXPECT_EQ(1u, infos.status & 1);
}

}  // namespace
