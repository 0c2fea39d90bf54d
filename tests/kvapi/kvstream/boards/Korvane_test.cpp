// Tests of the first-generation board driver on its simulated board.
#include "kvapi/kvstream/boards/Korvane.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/boards/SimulatedKorvaneDevice.h"
#include "platform/kernel/base/winerror.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/ThrownText.h"

using namespace korvane_ioctl;
using kvboards::SimulatedKorvaneDevice;

namespace {

// Drives the first-generation board driver against two simulated boards, which keep the requests
// they receive and can be told to fail them. A test opens a channel, calls it, and then reads the
// board's state to see which codes, buffers and readers arrived. Frames travel through a ring
// stream in board memory, in both directions. The channel must be closed before its board is
// removed, so the teardown does it in that order. The last test goes through the channel registry
// instead of the fixture's own channel.
class KorvaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvboards::KorvaneBoardSetup setup;
    // A short frame period keeps the waits for captured frames brief.
    setup.framePeriodMs = 5;
    devices = kvboards::installKorvaneBoard(2, setup);
  }
  void TearDown() override {
    channel.reset();
    kvboards::removeKorvaneBoard(2);
  }
  Korvane& open(int number = 1, const std::string* expected = nullptr) {
    // The new channel is constructed before the old one is dropped, so a second call in one test
    // would have both open for a moment.
    channel = std::make_unique<Korvane>(number, expected, nullptr, "test");
    return *channel;
  }
  // Boards are numbered from 1, and the vector from 0.
  SimulatedKorvaneDevice& device(int number = 1) { return *devices[static_cast<size_t>(number - 1)]; }

  BoardRegistry registry;
  ScopedBoardRing ring{kBoardChunkBytes};
  std::vector<std::shared_ptr<SimulatedKorvaneDevice>> devices;
  std::unique_ptr<Korvane> channel;
};

TEST_F(KorvaneTest, OpensTheBoardAndBecomesTheMemoryProvider) {
  Korvane& k = open(2);
  EXPECT_EQ(1, device(2).openHandles());
  EXPECT_EQ(2, k.getChannel());
  EXPECT_EQ(1, k.getBoardKind());
  EXPECT_EQ(1, k.getMaxTemporalLevel());
  EXPECT_EQ(1000, k.getStatsPeriod());
  EXPECT_EQ(1, k.getSource());
  EXPECT_TRUE(k.getVideoFlag());
  EXPECT_EQ(0, k.getVideoMode());
  std::string first, second, third;
  k.getVersionTexts(&first, &second, &third);
  EXPECT_EQ("Korvane PCI", first);
  EXPECT_EQ("DID1 1.4", second);
  EXPECT_EQ("PLD 3", third);

  StreamMemoryProvider* provider = streamMemoryProviders[kFirstGenerationMemory].load();
  ASSERT_NE(nullptr, provider);
  // A further channel takes the provider slot over from the first, although the first is still
  // open.
  const Korvane last(1, nullptr, nullptr, "");  // the last one constructed provides
  EXPECT_NE(provider, streamMemoryProviders[kFirstGenerationMemory].load());
}

TEST_F(KorvaneTest, ConstructionFailures) {
  // Only boards 1 and 2 are installed, so opening number 3 fails at the device itself.
  EXPECT_EQ("CreateFile", failedCall([] { Korvane(3, nullptr, nullptr, ""); }));
  const std::string expected[2] = {"KVHALYARD 3.2.1", "DID1 1.3"};
  // The second expected text is the one compared with the driver's answer; the first plays no part
  // in the message.
  EXPECT_EQ("Wrong DID1 driver version DID1 1.4 instead of DID1 1.3! Driver not opened!!!\n",
            thrownText([&] { Korvane(1, expected, nullptr, ""); }));
  // No destructor runs for an object whose constructor throws, so the constructor itself must
  // close the device handle before it gives up.
  EXPECT_EQ(0, device().openHandles());
  device().failControl(KORVANE_IOCTL_GETVERSION, ERROR_NOT_SUPPORTED);
  EXPECT_EQ("Wrong DID1 driver version ??? instead of DID1 1.3! Driver not opened!!!\n",
            thrownText([&] { Korvane(1, expected, nullptr, ""); }));
  EXPECT_EQ(0, device().openHandles());
  // Setting ERROR_SUCCESS lifts the simulated failure.
  device().failControl(KORVANE_IOCTL_GETVERSION, ERROR_SUCCESS);
  const std::string matching[2] = {"", "DID1 1.4"};
  EXPECT_EQ("", thrownText([&] { Korvane(1, matching, nullptr, ""); }));

  OtherBoardFamily other;
  for (auto [kind, text] : {std::pair{kBaseDeviceMemory, "Can't use both Korvane and Stellane"},
                            std::pair{kSecondGenerationMemory, "Can't use both Korvane2 and DID1"}}) {
    streamMemoryProviders[kind].store(&other);
    EXPECT_EQ(text, thrownText([] { Korvane(1, nullptr, nullptr, ""); }));
    // Emptied before the next round, so that each round meets one foreign provider and its own
    // message.
    streamMemoryProviders[kind].store(nullptr);
    EXPECT_EQ(0, device().openHandles());
  }
}

TEST_F(KorvaneTest, CaptureRequestCarriesTheDeviceCodes) {
  Korvane& k = open();
  // The second format is ignored: both values read back are the first one.
  k.setVideoFormat(0x1206, 0x2100);
  uint32_t first = 0, second = 0;
  k.getVideoFormat(&first, &second);
  EXPECT_EQ(0x1206u, first);
  EXPECT_EQ(0x1206u, second);
  // For three of the formats both bytes carry the same code; 0x130C sends 25 with 17, and 17 is
  // also the code of 0x1206.
  BoardStream video;
  const struct {
    uint32_t format;
    uint8_t code, secondByte;
  } cases[] = {{0x130C, 25, 0x11}, {0x1206, 17, 17}, {0x2100, 9, 9}, {0x2208, 19, 19}};
  k.setSource(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    k.setVideoFormat(c.format);
    k.startVideoCapture(video.descriptor(), 0, 0, 1);
    const auto capture = device().state().capture;
    ASSERT_TRUE(capture.has_value());
    // The unary plus makes a plain integer value of the field, so the check prints a number and
    // binds no reference into the request structure.
    EXPECT_EQ(c.code, +capture->formatCode);
    EXPECT_EQ(c.secondByte, +capture->secondFormatByte);
    EXPECT_EQ(3, +capture->videoInput);
    EXPECT_EQ(1, +capture->one);
    EXPECT_EQ(video.descriptor().word[0], +capture->buffer);
    k.stopVideoCapture(0);
  }
  // One stop request for each of the four captures.
  EXPECT_EQ(4u, device().state().captureStops);
}

TEST_F(KorvaneTest, CapturesFramesIntoBoardMemory) {
  Korvane& k = open();
  BoardStream video;
  EXPECT_NE(0u, video.descriptor().word[0]);  // the driver's handle of the header block
  // The second argument must be 0 for this board; 2 is refused by an exception.
  EXPECT_EQ("unsupported hardware format", thrownText([&] { k.startVideoCapture(video.descriptor(), 2, 0, 1); }));
  k.startVideoCapture(video.descriptor(), 0, 3, 4);
  EXPECT_TRUE(k.getConstantBandwidthMode());
  // Level 3 would switch band 0 off, so a 1 here shows that the requested level was not used.
  EXPECT_EQ(1, k.getBandMask()[0]);  // resolution level 0, whatever was asked
  std::vector<uint8_t> frame;
  // An empty result means that no frame has arrived yet, so the condition both fetches the frame
  // and tells whether to go on waiting.
  ASSERT_TRUE(waitUntil([&] { return !(frame = video.next()).empty(); }));
  EXPECT_TRUE(isDefaultBoardFrame(frame));
  k.stopVideoCapture(0);
  EXPECT_FALSE(k.getConstantBandwidthMode());
  EXPECT_FALSE(device().videoCapturing());
}

TEST_F(KorvaneTest, ReplaysTheStreamToTheBoard) {
  Korvane& k = open();
  BoardStream video;
  // The board needs a reader of its own on the ring, registered before the frame is published. The
  // test removes it again at the end, after the replay has stopped.
  const int32_t boardReader = js_addreader1(video.buffer());
  EXPECT_EQ("unsupported hardware format", thrownText([&] { k.startVideoReplay(video.descriptor(), 0, 1, 0, 1); }));
  k.startVideoReplay(video.descriptor(), boardReader, 0, 4, 9);
  const auto replay = device().state().replay;
  ASSERT_TRUE(replay.has_value());
  EXPECT_EQ(9, +replay->formatCode);
  EXPECT_EQ(video.descriptor().word[0], +replay->buffer);
  EXPECT_EQ(static_cast<uint32_t>(boardReader), +replay->reader);
  const std::vector<uint8_t> frame = kvboards::defaultBoardFrame(0x41000000u);
  video.publish(frame);
  // The board consumes the ring on its own time, so the test waits for its frame counter before it
  // compares the bytes.
  ASSERT_TRUE(waitUntil([&] { return device().replayedVideoFrames() >= 1; }));
  EXPECT_EQ(frame, device().lastReplayedVideoFrame());
  k.changeVideoReplay(video.descriptor(), boardReader, 0, 0, 1);
  EXPECT_EQ(static_cast<uint32_t>(boardReader), +device().state().change->reader);
  k.stopVideoReplay();
  EXPECT_EQ(1u, device().state().replayStops);
  EXPECT_FALSE(device().videoReplaying());
  js_removereader1(video.buffer(), boardReader, -1);
}

TEST_F(KorvaneTest, AudioAndOsdAreRefused) {
  Korvane& k = open();
  const js_block none{};
  // Each call must throw, including the getter and the stop calls with nothing running, so that a
  // caller finds out instead of going on without sound.
  const std::function<void()> audio[] = {
      [&] { k.setAudioSource(1); },
      [&] { k.getAudioSource(); },
      [&] { k.startAudioCapture(none, 0x55, 2, 44100, 16000); },
      [&] { k.startAVCapture(none, none, 0x55, 2, 44100, 16000, 0, 0, 1); },
      [&] { k.stopAudioCapture(0); },
      [&] { k.stopAVCapture(0); },
      [&] { k.startAudioReplay(none, 0, nullptr); },
      [&] { k.startAVReplay(none, 0, none, 0, nullptr, 0, 0, 1); },
      [&] { k.changeAudioReplay(none, 0, nullptr); },
      [&] { k.changeAVReplay(none, 0, none, 0, nullptr, 0, 0, 1); },
      [&] { k.stopAudioReplay(); },
      [&] { k.stopAVReplay(); },
  };
  for (const auto& call : audio) EXPECT_EQ("audio not supported", thrownText(call));
  for (const auto& call : {std::function<void()>([&] { k.createOsd(0, 0, 10, 10); }),
                           std::function<void()>([&] { k.deleteOsd(); }), std::function<void()>([&] { k.setOsd(); })})
    EXPECT_EQ("OSD not supported by Korvane1", thrownText(call));
  EXPECT_EQ("Video signal threshold not supported", thrownText([&] { k.setVideoThreshold(1); }));
}

TEST_F(KorvaneTest, SyncBandwidthStatisticsAndFailedRequestsNames) {
  Korvane& k = open();
  EXPECT_TRUE(k.hasSync());
  device().setSync(false);
  EXPECT_FALSE(k.hasSync());
  device().setBandwidth(1234);
  EXPECT_EQ(1234, k.getBandwidth());
  StatisticsReply statistics{};
  statistics.frameCount = 42;
  statistics.lastFrameSize = 250;
  statistics.counters[20] = 6;
  device().overrideStatistics(&statistics);
  int32_t last = 0, sizes[16], counters[21] = {}, values[16];
  // The -7 marks show which arrays the call leaves alone: sizes and values keep them, while the
  // counters are filled in.
  std::fill(std::begin(sizes), std::end(sizes), -7);
  std::fill(std::begin(values), std::end(values), -7);
  EXPECT_EQ(42, k.getStatistics(&last, sizes, counters, values));
  // The board's frame size comes back multiplied by four: 250 gives 1000.
  EXPECT_EQ(1000, last);
  EXPECT_EQ(6, counters[20]);
  EXPECT_EQ(-7, sizes[0]);
  EXPECT_EQ(-7, values[15]);

  k.setQuality(128);
  ASSERT_TRUE(device().state().quantisers.has_value());
  // The first band of quality 128, sent at once although no capture is running.
  EXPECT_EQ(4399, +device().state().quantisers->quantisers[0]);

  // Each failed request must be reported under its own name. No replay is running here, so the
  // stop case also shows that the stop request is sent regardless.
  const struct {
    uint32_t code;
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {KORVANE_GET_BANDWIDTH_, "DeviceIoControl(KORVANE_GET_BANDWIDTH_", [&] { k.getBandwidth(); }},
      {KORVANE_STOP_AUTOPLAY2, "DeviceIoControl(KORVANE_STOP_AUTOPLAY2)", [&] { k.stopVideoReplay(); }},
      {KV_DRV_IOCTL_SETBWS, "DeviceIoControl(KV_DRV_IOCTL_SETBWS)", [&] { k.setQuality(0); }},
      {KORVANE_IOCTL_GET_STATS, "DeviceIoControl(KORVANE_IOCTL_GET_STATS)",
       [&] { k.getStatistics(nullptr, nullptr, nullptr, nullptr); }},
      {KORVANE_IOCTL_GETINFOS, "DeviceIoControl(KORVANE_IOCTL_GETINFOS)", [&] { k.hasSync(); }},
      {KORVANE_IOCTL_ALLOC_BUFFER, "DeviceIoControl(KORVANE_IOCTL_ALLOC_BUFFER)", [&] { k.allocBuffer(64); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device().failControl(c.code, ERROR_NOT_SUPPORTED);
    EXPECT_EQ(c.name, failedCall(c.call));
    // Lifted again, so that the next case fails through its own request and not through this one.
    device().failControl(c.code, ERROR_SUCCESS);
  }
  // The request isn't set to fail here; a descriptor that comes back too short must be reported
  // just like a failed request.
  device().answerShortDescriptors(true);
  EXPECT_EQ("DeviceIoControl(KORVANE_IOCTL_ALLOC_BUFFER)", failedCall([&] { k.allocBuffer(64); }));
}

TEST_F(KorvaneTest, TextControlKnowsSourceAndFormatOnly) {
  Korvane& k = open();
  char reply[64] = {};
  EXPECT_EQ(0, k.control("Korvane.source?", reply, sizeof reply));
  EXPECT_STREQ("1", reply);
  // The format is given and returned in decimal: 4614 is 0x1206.
  EXPECT_EQ(0, k.control("Korvane.format=4614", reply, sizeof reply));
  EXPECT_EQ(0, k.control("Korvane.format?", reply, sizeof reply));
  EXPECT_STREQ("4614", reply);
  // A name that the control doesn't know returns -3.
  EXPECT_EQ(-3, k.control("Korvane.enum?", reply, sizeof reply));
}

}  // namespace

namespace {

TEST_F(KorvaneTest, TheRegistryOpensTheBoardAndForgetsItsMemory) {
  KorvaneChannel* board = KorvaneChannel::open(1, nullptr);
  // No factory is set here, so the registry has to create the real driver class.
  ASSERT_NE(nullptr, dynamic_cast<Korvane*>(board));
  EXPECT_STREQ("Korvane1", KorvaneChannel::getBoardName());
  EXPECT_NE(nullptr, streamMemoryProviders[kFirstGenerationMemory].load());
  {
    // The stream lives in an inner scope because its memory belongs to the board and must be
    // returned while the channel is still open.
    BoardStream video;  // chunks from the board's driver
    EXPECT_GT(device().memory().blocks(), 1u);
  }
  EXPECT_EQ(0u, device().memory().blocks());
  KorvaneChannel::release(board);
  EXPECT_EQ(nullptr, streamMemoryProviders[kFirstGenerationMemory].load());
  EXPECT_EQ(0, device().openHandles());
}

}  // namespace
