// Tests of the simulated second-generation board through its device file.
#include "platform/boards/SimulatedKorvane2Device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/boards/device_memory_internal.h"
#include "platform/boards/simulated_device_internal.h"
#include "platform/kernel/base/winerror.h"
#include "tests/platform/boards/SimulatedKorvaneBoardTest.h"

using namespace korvane2_ioctl;

namespace {

// Drives a simulated two-channel board by device name and control code, and checks its memory
// blocks, chip parameters, capture and replay. Requests go through DeviceHandle, which turns a
// failed call into its last error. A block must be allocated first, because capture and replay
// name their ring by the block's handle. Frames reach the tests through a ring access that the
// board calls while it runs, so the tests poll with waitFor and share data under a lock or in
// atomics. The last test builds the device directly, to control who still owns the memory table.
TEST(SimulatedKorvane2Device, CodesAreTheDriversControlCodes) {
  const struct {
    uint32_t code, function, method;
  } codes[] = {{IOCTL_WRITE_BAR, 0x01, 0},
               {IOCTL_READ_BAR, 0x02, 0},
               {IOCTL_WRITE_I2C, 0x04, 0},
               {IOCTL_READ_I2C, 0x05, 0},
               {IOCTL_GET_MAPPED_MEM, 0x10, 0},
               {IOCTL_UNMAP_FREE_MEM, 0x11, 0},
               {IOCTL_REMAP_USER_MEM, 0x12, 0},
               {IOCTL_TUNE_BOARD, 0x20, 0},
               {IOCTL_START_REPLAY, 0x30, 0},
               {IOCTL_CHANGE_REPLAY, 0x31, 0},
               {IOCTL_STOP_REPLAY, 0x32, 0},
               {IOCTL_START_CAPTURE, 0x40, 0},
               {IOCTL_STOP_CAPTURE, 0x41, 0},
               {IOCTL_GET_STATS, 0x42, 0},
               {IOCTL_SET_BWS, 0x43, 0},
               {IOCTL_SET_VIDEO_THRESHOLD, 0x44, 0},
               {IOCTL_GET_INFOS, 0x50, 0},
               {IOCTL_GETVERSION, 0x53, 0},
               {SETOSD, 0x54, 3},
               {IOCTL_FUNCTION_55, 0x55, 0},
               {IOCTL_FUNCTION_56, 0x56, 0},
               {SET_TRACE_FLAGS, 0x58, 0},
               {IOCTL_READ_VCXO_CALIBRATION, 0x59, 0},
               {IOCTL_WRITE_VCXO_CALIBRATION, 0x5A, 0},
               {IOCTL_SET_FREQ_DEVIATION, 0x5B, 0},
               {IOCTL_WRITE_BOARD_INFORMATION, 0x5C, 0},
               {IOCTL_READ_BOARD_INFORMATION, 0x5D, 0},
               {IOCTL_SET_VCXO_CALIBRATION, 0x5E, 0},
               {IOCTL_GET_VCXO_CALIBRATION, 0x5F, 0},
               {IOCTL_SET_VIDEO_FILTER, 0x60, 0},
               {IOCTL_GET_VIDEO_FILTER, 0x61, 0},
               {IOCTL_GET_ALARM_INPUTS, 0x90, 0}};
  // CTL_CODE packs device type, access, function and method as type << 16 | access << 14 |
  // function << 2 | method. With type 0x22 and access 3, function 0x01 gives 0x22C004, and SETOSD,
  // with method 3, gives 0x22C153. A failure prints the function number in decimal.
  for (const auto& c : codes) EXPECT_EQ(CTL_CODE(FILE_DEVICE_UNKNOWN, c.function, c.method, 3), c.code) << c.function;
}

// The registry member is constructed before SetUp runs and destroyed after TearDown, so the board
// is installed and removed while the test's own registry directory is in place.
class SimulatedKorvane2DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvboards::Korvane2BoardSetup setup;
    // A short period lets several frames arrive well within waitFor's limit, and makes a 20 ms
    // pause span about six periods.
    setup.framePeriodMs = 3;
    devices = kvboards::installKorvane2Board(2, setup);
  }
  void TearDown() override { kvboards::removeKorvane2Board(2); }

  BoardRegistryDirectory registry;
  std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>> devices;
};

TEST_F(SimulatedKorvane2DeviceTest, ChannelsOpenByNameAndMapMemoryBelowFourGigabytes) {
  // The lower-case name opens the same channel as KVPCI2_2 would. The number in the name counts
  // from 1, so this is devices[1].
  const DeviceHandle second("\\\\.\\kvpci2_2");
  ASSERT_TRUE(second.isOpen());
  EXPECT_EQ(1, devices[1]->openHandles());
  // The temporary's destructor skips CloseHandle for a failed open, so the last error is still
  // that of CreateFileA on the next line.
  EXPECT_FALSE(DeviceHandle("\\\\.\\KVPCI2_3").isOpen());
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());

  const MappedMemRequest request{4096, 0};
  MappedMemReply block{};
  ASSERT_EQ(ERROR_SUCCESS, second.request(IOCTL_GET_MAPPED_MEM, &request, &block));
  ASSERT_NE(0u, block.address);
  // Writing the whole block shows that the address is usable memory of this process and not just a
  // number.
  std::memset(kvboards::processAddress(block.address), 0x5A, 4096);
  const RemapRequest remap{block.handle, 0};
  RemapReply remapped{};
  ASSERT_EQ(ERROR_SUCCESS, second.request(IOCTL_REMAP_USER_MEM, &remap, &remapped));
  EXPECT_EQ(block.address, remapped.address);
  // The null output is typed because the template deduces Out from it; a bare nullptr would not
  // compile. It is sent as a null buffer of size 0.
  EXPECT_EQ(ERROR_SUCCESS, second.request(IOCTL_UNMAP_FREE_MEM, &block.handle, static_cast<uint8_t*>(nullptr)));
  // Once freed, the handle names no block, so a second free is refused.
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            second.request(IOCTL_UNMAP_FREE_MEM, &block.handle, static_cast<uint8_t*>(nullptr)));
  // Two bytes are too few for a MappedMemRequest, and the size is refused before any block is
  // handed out.
  const uint16_t shortRequest = 1;
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, second.request(IOCTL_GET_MAPPED_MEM, &shortRequest, &block));
}

TEST_F(SimulatedKorvane2DeviceTest, TuningKeepsTheChipsParameterValues) {
  const DeviceHandle channel("\\\\.\\KVPCI2_1");
  TuneBoardRequest request{};
  request.command = SetParameterValue;
  request.count = 1;
  std::strcpy(request.descriptor.name, "Volume");
  request.descriptor.value = 12;
  TuneBoardReply reply{};
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_TUNE_BOARD, &request, &reply));
  EXPECT_EQ(0u, reply.header.status);
  request.command = GetParameterValue;
  // Cleared so that the 12 expected below cannot be an echo of the request.
  request.descriptor.value = 0;
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_TUNE_BOARD, &request, &reply));
  EXPECT_EQ(12, reply.descriptor.value);
  EXPECT_EQ(12, devices[0]->state().chips[0].parameters[0].value);
  EXPECT_EQ(80, devices[1]->state().chips[0].parameters[0].value);  // each channel has its chips
  // An unknown parameter does not fail the control call: the request succeeds and the reply's
  // status, 1 instead of 0, carries the failure.
  std::strcpy(request.descriptor.name, "Pitch");
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_TUNE_BOARD, &request, &reply));
  EXPECT_EQ(1u, reply.header.status);

  request = TuneBoardRequest{};
  request.command = GetParameters;
  // Room for a header and two descriptors. The second descriptor starts where a reply with one
  // would end, which is why its name is read at tuneBoardReplySize(1).
  std::vector<uint8_t> two(tuneBoardReplySize(2));
  ASSERT_EQ(ERROR_SUCCESS,
            channel.request(IOCTL_TUNE_BOARD, &request, sizeof request, two.data(), static_cast<DWORD>(two.size())));
  EXPECT_EQ(2u, reinterpret_cast<const TuneBoardReplyHeader*>(two.data())->count);
  EXPECT_STREQ("Balance", reinterpret_cast<const char*>(two.data() + tuneBoardReplySize(1)));
}

TEST_F(SimulatedKorvane2DeviceTest, CapturesAtItsPeriodAndReplaysThroughTheRing) {
  RecordingRing ring;
  uint32_t width = 0, height = 0;
  // Payloads run through 16, 20, 24 and 28 bytes as the frame number rises, so the second frame,
  // number 1, is recognisable by its 20 bytes. The source writes to locals of this test and has to
  // be taken out before they go.
  kvboards::setBoardFrameSource([&](uint64_t number, uint32_t w, uint32_t h) {
    width = w, height = h;
    return std::vector<uint8_t>(16 + static_cast<size_t>(number % 4) * 4, 0xEE);
  });
  const DeviceHandle channel("\\\\.\\KVPCI2_1");
  const MappedMemRequest memory{1024, 0};
  MappedMemReply block{};
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_GET_MAPPED_MEM, &memory, &block));

  // A handle that names no block must be refused, or the capture would have no ring to write to.
  StartCaptureRequest unknown{};
  unknown.videoBuffer = 999;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, channel.request(IOCTL_START_CAPTURE, &unknown, static_cast<uint8_t*>(nullptr)));
  StartCaptureRequest capture{};
  capture.videoBuffer = block.handle;
  capture.secondFormat = 0x2100;  // 525 lines
  capture.frameDivisor = 1;
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_START_CAPTURE, &capture, static_cast<uint8_t*>(nullptr)));
  ASSERT_TRUE(waitFor([&] { return ring.publishedCount() >= 4; }));
  const StopCaptureRequest stop{1, 0, 0, 0};
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_STOP_CAPTURE, &stop, static_cast<uint8_t*>(nullptr)));
  // Counted after the stop, so that the statistics and the later recount can be compared with a
  // number that no longer moves.
  const size_t published = ring.publishedCount();
  kvboards::setBoardFrameSource({});
  EXPECT_EQ(720u, width);
  // The size handed to the frame source follows the format chosen above.
  EXPECT_EQ(243u, height);
  // The request named the block by handle; the ring access receives the address that the handle
  // stands for.
  EXPECT_EQ(kvboards::processAddress(block.address), ring.published[0].ring);
  EXPECT_EQ(20u, ring.published[1].payload.size());

  StatisticsReply statistics{};
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_GET_STATS, static_cast<uint8_t*>(nullptr), &statistics));
  EXPECT_EQ(published, statistics.frameCount);
  // The list of sizes starts with the newest frame.
  EXPECT_EQ(statistics.frameSizes[0], statistics.lastFrameSize);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(published, ring.publishedCount());

  {
    // The lock gets a scope of its own: takeFrame needs it, so holding it through the wait below
    // would keep the board from fetching the frame.
    std::lock_guard hold(ring.lock);
    ring.queued.push_back({1, 2, 3, 4});
  }
  StartReplayRequest replay{};
  replay.videoBuffer = block.handle;
  // Passed on to takeFrame as its reader argument, which the last line of the test checks.
  replay.videoReader = 3;
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_START_REPLAY, &replay, static_cast<uint8_t*>(nullptr)));
  // One frame is queued and later calls get -1, so the count stays at 1 once reached.
  ASSERT_TRUE(waitFor([&] { return devices[0]->replayedVideoFrames() == 1; }));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), devices[0]->lastReplayedVideoFrame());
  const StopReplayRequest stopReplay{1, 0};
  ASSERT_EQ(ERROR_SUCCESS, channel.request(IOCTL_STOP_REPLAY, &stopReplay, static_cast<uint8_t*>(nullptr)));
  std::lock_guard hold(ring.lock);
  EXPECT_EQ(3, ring.takes[0].second);
}

TEST_F(SimulatedKorvane2DeviceTest, FreeingABlockStopsEveryChannelThatCapturesOrReplaysInIt) {
  RecordingRing ring;
  const DeviceHandle first("\\\\.\\KVPCI2_1"), second("\\\\.\\KVPCI2_2");
  const MappedMemRequest memory{1024, 0};
  MappedMemReply block{}, other{};
  ASSERT_EQ(ERROR_SUCCESS, first.request(IOCTL_GET_MAPPED_MEM, &memory, &block));
  // Two blocks let the second channel replay video from the one that is freed and audio from one
  // that stays.
  ASSERT_EQ(ERROR_SUCCESS, first.request(IOCTL_GET_MAPPED_MEM, &memory, &other));
  StartCaptureRequest capture{};
  capture.videoBuffer = block.handle;
  capture.frameDivisor = 1;
  ASSERT_EQ(ERROR_SUCCESS, first.request(IOCTL_START_CAPTURE, &capture, static_cast<uint8_t*>(nullptr)));
  StartReplayRequest replay{};
  replay.videoBuffer = block.handle;
  replay.audioBuffer = other.handle;
  ASSERT_EQ(ERROR_SUCCESS, second.request(IOCTL_START_REPLAY, &replay, static_cast<uint8_t*>(nullptr)));
  ASSERT_TRUE(waitFor([&] { return ring.publishedCount() >= 2; }));

  // Freed through the first channel, although the second replays from it too: the channels share
  // the board's blocks, so the stop has to reach both.
  ASSERT_EQ(ERROR_SUCCESS, first.request(IOCTL_UNMAP_FREE_MEM, &block.handle, static_cast<uint8_t*>(nullptr)));
  EXPECT_FALSE(devices[0]->videoCapturing());
  EXPECT_FALSE(devices[1]->videoReplaying()) << "the other channel's replay of the freed block stops too";
  EXPECT_TRUE(devices[1]->audioReplaying()) << "a ring in another block goes on";
  // Nothing may be published after the free, since the ring's memory is gone.
  const size_t published = ring.publishedCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(published, ring.publishedCount());
}

// A replay access that, once the board's owner has let go of it, keeps the board in its tick until
// the memory table the ring lies in is gone (at most 500 ms), and notes whether it went.
class TableWatchingRing : public kvboards::BoardRingAccess {
 public:
  // Takes a weak pointer, because a shared one would itself keep the table alive and hide the
  // condition being watched.
  explicit TableWatchingRing(std::weak_ptr<kvboards::DeviceMemoryTable> table) : table(std::move(table)) {
    kvboards::setBoardRingAccess(this);
  }
  ~TableWatchingRing() override { kvboards::setBoardRingAccess(nullptr); }

  bool publishFrame(void*, const void*, uint32_t, uint32_t) override { return false; }
  // Reports the first call through ticking. Once released is set, it reports holding and stays
  // inside the call until the table expires or 500 ms pass. The -1 means that no frame was ready,
  // so the board copies nothing.
  int32_t takeFrame(void*, int32_t, int32_t*, void*, uint32_t) override {
    ticking = true;
    if (released) {
      holding = true;
      waitFor([&] { return table.expired(); }, 500);
      if (table.expired()) readAfterFree = true;
    }
    return -1;
  }

  std::weak_ptr<kvboards::DeviceMemoryTable> table;
  // Atomic because the board's thread and the test body both use them.
  std::atomic<bool> ticking{false}, released{false}, holding{false}, readAfterFree{false};
};

TEST(SimulatedKorvane2Device, ItsMemoryOutlivesThePacingThread) {
  auto table = std::make_shared<kvboards::DeviceMemoryTable>();
  TableWatchingRing ring(table);
  kvboards::Korvane2BoardSetup setup;
  setup.framePeriodMs = 1;
  auto device = std::make_shared<kvboards::SimulatedKorvane2Device>(setup, table);
  StartReplayRequest replay{};
  replay.videoBuffer = table->allocate(4096);
  replay.videoReader = 1;
  // Drops the test's own share, so the table now lives only as long as the device side keeps it.
  table.reset();
  kvboards::DeviceRequest request{IOCTL_START_REPLAY, reinterpret_cast<const uint8_t*>(&replay), sizeof replay};
  ASSERT_EQ(ERROR_SUCCESS, device->dispatch(request));
  ASSERT_TRUE(waitFor([&] { return ring.ticking.load(); }));
  ring.released = true;
  // Waiting for holding makes sure that the board is inside takeFrame when the device is released
  // on the next line.
  ASSERT_TRUE(waitFor([&] { return ring.holding.load(); }));
  // If the table went before the tick had ended, takeFrame would see it expire and set
  // readAfterFree. In the right order its wait runs out the full 500 ms and the flag stays false.
  device.reset();  // the replay still installed
  EXPECT_FALSE(ring.readAfterFree) << "the board read a ring whose memory was gone";
}

}  // namespace
