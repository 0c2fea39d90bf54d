// Tests of the board microphone on simulated boards: its PCM and MP3 descriptors, the capture it
// starts and stops, the frames the board writes into it, and its text control routing.
#include "kvapi/kvstream/boards/HardMike.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "platform/boards/SimulatedStellaneDevice.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/ThrownText.h"

namespace {

// Reads a field by its byte offset, so the tests pin the binary layout rather than the member
// names. Copying with memcpy also avoids alignment and aliasing trouble.
template <class T>
T fieldAt(const StreamInfo* info, size_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(info) + offset, sizeof value);
  return value;
}

// True when a reader of `stream` gets a frame of `bytes` payload bytes within the bound.
bool framesArrive(JStream* stream, uint32_t bytes) {
  StreamClient reader;
  reader.connect(stream, nullptr);
  uint32_t length = 0;
  const bool arrived = waitUntil([&] {
    reader.lockFrame();
    const uint8_t* chunk = reader.getFrameAt(nullptr, 0, 0);
    // The length is copied before the frame is released, because the chunk is not touched after
    // that.
    if (chunk != nullptr) length = reinterpret_cast<const FrameHeader*>(chunk)->getLength();
    reader.releaseFrame();
    return chunk != nullptr;
  });
  reader.connect(nullptr, nullptr);
  // If the wait times out, the result is false whatever the length. A frame of another size fails
  // as well.
  return arrived && length == bytes;
}

class HardMikeTest : public testing::Test {
 protected:
  // Releases the channel before removing the board under it. A mike is a local of its test body,
  // so it is already gone when this runs.
  void TearDown() override {
    if (channel != nullptr) KorvaneChannel::release(channel);
    if (korvane2) kvboards::removeKorvane2Board(1);
    if (stellane) kvboards::removeStellaneBoard(kBoardKindStellane, 1);
    kvtest::resetDetectedBoardKind();
  }
  // The setup is taken by value, so a test can add parameters while the frame period is still
  // forced to 5 ms here. The returned devices let the tests look at the board's side.
  KorvaneChannel* openSecondGeneration(kvboards::Korvane2BoardSetup setup = {}) {
    setup.framePeriodMs = 5;
    devices = kvboards::installKorvane2Board(1, setup);
    // Set before opening, so that TearDown removes the board even if open returns null.
    korvane2 = true;
    channel = KorvaneChannel::open(1, nullptr);
    return channel;
  }
  KorvaneChannel* openFourChannel() {
    kvboards::StellaneBoardSetup setup;
    setup.framePeriodMs = 5;
    kvboards::installStellaneBoard(kBoardKindStellane, 1, setup);
    stellane = true;
    channel = KorvaneChannel::open(1, nullptr);
    return channel;
  }

  BoardRegistry registry;
  ScopedBoardRing ring{131072};
  std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>> devices;
  // Null until a board has been opened, which TearDown checks before releasing it.
  KorvaneChannel* channel = nullptr;
  bool korvane2 = false;
  bool stellane = false;
};

// The block size is the MP3 frame length without padding, rounded down. At 44100 Hz it is 144 *
// 128000 / 44100 = 417.9, giving 417. At the MPEG-2 rate of 22050 Hz the factor is 72: 72 * 24000
// / 22050 = 78.4, giving 78.
TEST_F(HardMikeTest, Mp3DescriptorFollowsTheEncoderTable) {
  ASSERT_NE(nullptr, openSecondGeneration());
  const struct {
    int32_t bitRate;
    uint16_t channels;
    uint32_t sampleRate;
    uint16_t blockSize;
  } cases[] = {{128000, 2, 44100, 417}, {24000, 1, 22050, 78}, {64000, 2, 22050, 208}, {176000, 2, 44100, 574}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitRate);
    // Made anew in each round, so the previous mike is destroyed and has given up the board before
    // the next one starts.
    HardMike mike(channel, c.bitRate, 5, 0, nullptr, "mike");
    StreamInfo* info = mike.getStreamInfo();
    ASSERT_NE(nullptr, info);
    const std::vector<uint32_t> head = {fieldAt<uint32_t>(info, 0), fieldAt<uint32_t>(info, 4),
                                        fieldAt<uint32_t>(info, 8), fieldAt<uint32_t>(info, 12),
                                        fieldAt<uint32_t>(info, 16)};
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 1002, 96, 1952}), head);
    // From offset 20 on, the layout is the Windows MPEGLAYER3WAVEFORMAT, where tag 85 means MP3.
    // The byte rate at 28 is the bit rate divided by 8, for example 16000 for 128000.
    EXPECT_EQ(85, fieldAt<uint16_t>(info, 20));
    EXPECT_EQ(c.channels, fieldAt<uint16_t>(info, 22));
    EXPECT_EQ(c.sampleRate, fieldAt<uint32_t>(info, 24));
    EXPECT_EQ(static_cast<uint32_t>(c.bitRate / 8), fieldAt<uint32_t>(info, 28));
    const std::vector<uint16_t> tail = {fieldAt<uint16_t>(info, 32), fieldAt<uint16_t>(info, 34),
                                        fieldAt<uint16_t>(info, 36), fieldAt<uint16_t>(info, 38)};
    // Block align 1, no bits per sample, 12 bytes of extension and the identifier 1 that opens the
    // extension.
    EXPECT_EQ((std::vector<uint16_t>{1, 0, 12, 1}), tail);
    EXPECT_EQ(2u, fieldAt<uint32_t>(info, 40));
    EXPECT_EQ(c.blockSize, fieldAt<uint16_t>(info, 44));
    EXPECT_EQ(1, fieldAt<uint16_t>(info, 46));
    EXPECT_EQ(0, fieldAt<uint16_t>(info, 48));
    // The wave format ends at byte 50. The rest, up to the descriptor's 96 bytes, must be zero.
    for (size_t offset = 50; offset < 96; ++offset) EXPECT_EQ(0, fieldAt<uint8_t>(info, offset)) << offset;
    std::free(info);
    EXPECT_EQ(1952, mike.maxPayload());
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(devices[0]->state().capture.has_value());
    EXPECT_NE(0u, devices[0]->state().capture->audioFormat);
  }
}

TEST_F(HardMikeTest, BoardMp3FramesReachAReaderAndCaptureStopsWithTheMike) {
  ASSERT_NE(nullptr, openSecondGeneration());
  {
    HardMike mike(channel, 128000, 5, 0, nullptr, "mike");
    EXPECT_TRUE(devices[0]->audioCapturing());
    // 417 bytes is the unpadded frame length for 128000 bits per second at 44100 Hz, as in the
    // descriptor table.
    EXPECT_TRUE(framesArrive(&mike, 417));
  }
  EXPECT_FALSE(devices[0]->audioCapturing());
}

TEST_F(HardMikeTest, PcmCaptureOnAFourChannelBoard) {
  ASSERT_NE(nullptr, openFourChannel());
  HardMike mike(8000, 16, 1, 800, channel, nullptr, "mike");
  StreamInfo* info = mike.getStreamInfo();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(2u, info->type);
  EXPECT_EQ(1u, info->subtype);
  EXPECT_EQ(1001u, info->content);
  EXPECT_EQ(2, info->audio.wfx.nBlockAlign);
  EXPECT_EQ(800u, info->audio.chunk);
  std::free(info);
  // 16-bit mono takes 2 bytes per sample, so 800 samples need 1600 bytes.
  EXPECT_EQ(2 * 800, mike.maxPayload());
  // The simulated board delivers 417-byte payloads here too, less than the maximum of 1600.
  EXPECT_TRUE(framesArrive(&mike, 417));
}

TEST_F(HardMikeTest, RefusalsReachTheCreator) {
  ASSERT_NE(nullptr, openSecondGeneration());
  // 16000 bits per second is outside the capture table, though MPEG-2 knows it.
  EXPECT_EQ("unsupported MP3 bitrate", thrownText([&] { HardMike(channel, 16000, 5, 0, nullptr, "mike"); }));
  // The refusal comes before the board is programmed: no capture has been set on the device.
  EXPECT_FALSE(devices[0]->state().capture.has_value());
  // The second-generation board encodes MP3 only.
  EXPECT_EQ("unsupported hardware format", thrownText([&] { HardMike(8000, 16, 1, 800, channel, nullptr, "m"); }));
  EXPECT_FALSE(devices[0]->audioCapturing());
}

TEST_F(HardMikeTest, TextControlGoesToTheMikeThenTheStreamThenTheBoard) {
  kvboards::Korvane2BoardSetup setup;
  // Added before the board is installed, because the setup is handed over at that point.
  setup.chips[0].parameters.push_back({"Micro Amplifier Gain", "dB", 2, 0, 15, 0, 3});
  ASSERT_NE(nullptr, openSecondGeneration(setup));
  HardMike mike(channel, 128000, 5, 0, nullptr, "mike");
  char reply[256] = {};
  // The mike keeps its own class to itself, so an unknown name there is not answered by the stream
  // or the board.
  EXPECT_EQ(kVideoCtlUnknown, mike.control("HardMike.anything?", reply, sizeof reply));
  EXPECT_EQ(kVideoCtlHandled, mike.control("JStream.queue?", reply, sizeof reply));
  EXPECT_STRNE("", reply);
  EXPECT_EQ(kVideoCtlHandled, mike.control("Korvane2.MAS3587.Micro Amplifier Gain=9", reply, sizeof reply));
  // Reading the value back shows that the write reached the chip's parameter and that names with
  // spaces pass through the routing.
  EXPECT_EQ(kVideoCtlHandled, mike.control("Korvane2.MAS3587.Micro Amplifier Gain?", reply, sizeof reply));
  EXPECT_STREQ("9", reply);

  // A mike made without a channel has nowhere to send a board command.
  HardMike idle(nullptr, "idle");
  EXPECT_EQ(kVideoCtlUnknown, idle.control("Korvane2.MAS3587.Volume?", reply, sizeof reply));
}

}  // namespace
