// Tests of the simulated four-channel family (base device and channels) through their device files.
#include "platform/boards/SimulatedStellaneDevice.h"

#include <gtest/gtest.h>

#include "platform/boards/device_memory_internal.h"
#include "platform/kernel/base/winerror.h"
#include "tests/platform/boards/SimulatedKorvaneBoardTest.h"

using namespace stellane_ioctl;
using namespace korvane_base_ioctl;

namespace {

// Tests a board family in which one base device owns the memory and separate channel devices
// capture from it. A block is obtained and mapped through the base device, and the words that
// identify it are then copied into a channel's request. Capture therefore needs both devices open,
// while chip parameters go through a channel alone. The fixture's board object gives the tests a
// second view of the same blocks and channels.
TEST(SimulatedStellaneDevice, CodesAreTheDriversControlCodes) {
  const struct {
    uint32_t code, function;
  } codes[] = {{KV_DRV_IOCTL_GETMEM, 0x11},
               {KV_DRV_IOCTL_FREEMEM, 0x12},
               {KV_DRV_IOCTL_MAPMEM, 0x13},
               {KV_DRV_IOCTL_UNMAPMEM, 0x14},
               {KV_DRV_IOCTL_CHIPPARAMS, 0x21},
               {KV_DRV_IOCTL_GETSTATS, 0x22},
               {KV_DRV_IOCTL_SETBWS, 0x23},
               {KV_DRV_IOCTL_REPLAYSTREAM, 0x81},
               {KV_DRV_IOCTL_STOPREPLAYSTREAM, 0x82},
               {KV_DRV_IOCTL_CHANGEREPLAYSTREAM, 0x83},
               {KV_DRV_IOCTL_REPLAYAUDIOSTREAM, 0x89},
               {KV_DRV_IOCTL_STOPREPLAYAUDIOSTREAM, 0x8A},
               {KV_DRV_IOCTL_CHANGEREPLAYAUDIOSTREAM, 0x8B},
               {KV_DRV_IOCTL_CAPTURESTREAM, 0x91},
               {KV_DRV_IOCTL_STOPCAPTURESTREAM, 0x92},
               {KV_DRV_IOCTL_CAPTUREAUDIOSTREAM, 0x99},
               {KV_DRV_IOCTL_STOPCAPTUREAUDIOSTREAM, 0x9A},
               {SETOSD, 0xA1},
               {KV_DRV_IOCTL_GETINFOS, 0xA2},
               {KV_DRV_IOCTL_GETVERSION, 0xA5}};
  // These codes share device type 0x22, access 3 and buffered transfer, so just the function
  // differs: 0x11 gives 0x22C000 | 0x44 = 0x22C044.
  for (const auto& c : codes) EXPECT_EQ(CTL_CODE(FILE_DEVICE_UNKNOWN, c.function, METHOD_BUFFERED, 3), c.code);
}

class SimulatedStellaneDeviceTest : public ::testing::Test {
 protected:
  // The 8 is the number of channels that the two installed boards provide.
  void TearDown() override { kvboards::removeStellaneBoard(3, 8); }

  // The base device's block for `words` words, mapped; its address in `*address`.
  static BlockWords getBlock(const DeviceHandle& base, uint32_t words, uint32_t* address) {
    // Takes two requests: the first reserves the block and returns its identifying words, the
    // second turns those words into an address.
    const GetMemRequest request{words};
    BlockWords got{};
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    // Callers must check the result themselves.
    EXPECT_EQ(ERROR_SUCCESS, base.request(KV_DRV_IOCTL_GETMEM, &request, &got));
    MappedBlock mapped{};
    EXPECT_EQ(ERROR_SUCCESS, base.request(KV_DRV_IOCTL_MAPMEM, &got, &mapped));
    *address = mapped.address;
    return got;
  }

  BoardRegistryDirectory registry;
  // Declared after registry so that the registry directory exists before the board is installed.
  kvboards::StellaneBoard board = [] {
    kvboards::StellaneBoardSetup setup;
    setup.framePeriodMs = 3;
    return kvboards::installStellaneBoard(3, 2, setup);
  }();
};

TEST_F(SimulatedStellaneDeviceTest, TwoHalyardBoardsOfferEightChannelsOverOneBaseDevice) {
  EXPECT_EQ(8u, board.channels.size());
  // Two boards of four channels give the names Korvane1 to Korvane8, so the ninth must not open.
  EXPECT_TRUE(DeviceHandle("\\\\.\\Korvane8").isOpen());
  EXPECT_FALSE(DeviceHandle("\\\\.\\Korvane9").isOpen());
  const DeviceHandle base("\\\\.\\KVBASE00000000");
  uint32_t address = 0;
  // Sizes are in words of four bytes: 25 words are the 100 bytes filled below, and w2 returns the
  // 25.
  const BlockWords got = getBlock(base, 25, &address);
  ASSERT_NE(0u, address);
  std::memset(kvboards::processAddress(address), 1, 100);
  EXPECT_EQ(25u, got.w2);
  EXPECT_EQ(kvboards::processAddress(address), board.base->blockAddress(got.w0, got.w1, got.w3));
  EXPECT_EQ(nullptr, board.base->blockAddress(got.w0, got.w1 ^ 1, got.w3));  // words that name no block
  const BlockWords wrong{got.w0, got.w1 ^ 1, 0, got.w3};
  EXPECT_EQ(ERROR_INVALID_PARAMETER, base.request(KV_DRV_IOCTL_FREEMEM, &wrong, static_cast<uint8_t*>(nullptr)));
  // The third word may be 0 here: w0, w1 and w3 identify the block, as in blockAddress, and w2
  // only told its size.
  const BlockWords release{got.w0, got.w1, 0, got.w3};
  EXPECT_EQ(ERROR_SUCCESS, base.request(KV_DRV_IOCTL_FREEMEM, &release, static_cast<uint8_t*>(nullptr)));
  EXPECT_EQ(0u, board.base->memory().blocks());
}

TEST_F(SimulatedStellaneDeviceTest, ChipParametersInOneBuffer) {
  const DeviceHandle channel("\\\\.\\Korvane2");
  ChipParamsRequest request{};
  request.chipIndex = 1;
  request.command = kListParameters;
  // One buffer serves as input and output, so the reply overwrites the request. With a count of 0
  // the call returns how many parameters there are, which sizes the list for the second call.
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_CHIPPARAMS, &request, &request));
  EXPECT_EQ(2u, request.count);
  std::vector<uint8_t> list(chipParamsSize(2));
  request.count = 2;
  // Copies just the part before the descriptors; the board fills in the rest.
  std::memcpy(list.data(), &request, kChipParamsDescriptorOffset);
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_CHIPPARAMS, list.data(), static_cast<DWORD>(list.size()),
                                           list.data(), static_cast<DWORD>(list.size())));
  // Descriptors are 200 bytes apart and begin with their name, so this is the second one.
  EXPECT_STREQ("Bass", reinterpret_cast<const char*>(list.data() + kChipParamsDescriptorOffset + 200));

  request = ChipParamsRequest{};
  request.command = kSetParameter;
  request.count = 1;
  std::strcpy(request.descriptor.name, "OSD Y3");
  request.descriptor.value = 14;
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_CHIPPARAMS, &request, &request));
  request.command = kReadParameter;
  // The buffer still holds the 14 that was set; clearing it proves that the value read back comes
  // from the chip.
  request.descriptor.value = 0;
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_CHIPPARAMS, &request, &request));
  EXPECT_EQ(14, request.descriptor.value);
  request.chipIndex = 2;  // the board has two chips
  EXPECT_EQ(ERROR_INVALID_PARAMETER, channel.request(KV_DRV_IOCTL_CHIPPARAMS, &request, &request));
}

TEST_F(SimulatedStellaneDeviceTest, CapturesIntoTheBlockTheWordsName) {
  RecordingRing ring;
  const DeviceHandle base("\\\\.\\KVBASE00000000");
  const DeviceHandle channel("\\\\.\\Korvane1");
  uint32_t address = 0;
  const BlockWords got = getBlock(base, 64, &address);
  VideoCaptureRequest capture{};
  // One wrong bit in w1 must stop the capture from starting, as the words would name no block to
  // write into.
  capture.block = {got.w0, got.w1 ^ 1, 0, got.w3};
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            channel.request(KV_DRV_IOCTL_CAPTURESTREAM, &capture, static_cast<uint8_t*>(nullptr)));
  capture.block = {got.w0, got.w1, 0, got.w3};
  capture.secondFormat = 17;
  capture.frameDivisor = 1;
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_CAPTURESTREAM, &capture, static_cast<uint8_t*>(nullptr)));
  ASSERT_TRUE(waitFor([&] { return ring.publishedCount() >= 2; }));
  const uint8_t pause = 0;
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_STOPCAPTURESTREAM, &pause, static_cast<uint8_t*>(nullptr)));
  StatisticsReply statistics{};
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_GETSTATS, static_cast<uint8_t*>(nullptr), &statistics));
  // Taken after the last wait on the ring: publishedCount locks the same mutex, which is not
  // recursive.
  std::lock_guard hold(ring.lock);
  EXPECT_EQ(kvboards::processAddress(address), ring.published[0].ring);
  EXPECT_EQ(ring.published.size(), statistics.frameCount);
  // The recorded payload is in bytes, so a frame of 64 bytes would be reported as 16.
  EXPECT_EQ(ring.published.back().payload.size() / 4, statistics.lastFrameSize);  // in words

  InfosReply infos{};
  board.channels[0]->setSync(false);
  ASSERT_EQ(ERROR_SUCCESS, channel.request(KV_DRV_IOCTL_GETINFOS, static_cast<uint8_t*>(nullptr), &infos));
  // The bit is set while there is sync, so it has to be clear after setSync(false).
  EXPECT_EQ(0, infos.bytes[kInfosSyncByte] & kInfosSyncBit);
}

}  // namespace
