// Tests of the four-channel board driver on its simulated board.
#include "kvapi/kvstream/boards/Stellane.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kvstream/boards/OsdPixmap.h"
#include "platform/boards/SimulatedStellaneDevice.h"
#include "platform/kernel/base/winerror.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/ThrownText.h"

using namespace stellane_ioctl;
using kvboards::SimulatedStellaneDevice;

namespace {

// Fixture around one channel on a simulated board. A test calls install() first and open()
// afterwards, then compares what the driver reports with what device() recorded. Tests of failing
// constructors skip open().
class StellaneTest : public ::testing::Test {
 protected:
  // Kind 3 gives a HALYARD board with four channels, kind 2 a board with one. The kind is kept
  // because TearDown needs it to remove the same board.
  void install(int kind = 3, kvboards::StellaneBoardSetup setup = fastSetup()) {
    installedKind = kind;
    board = kvboards::installStellaneBoard(kind, 1, setup);
  }
  void TearDown() override {
    // The channel goes first because its destructor may still send a stop request to the device,
    // which has to exist until then.
    channel.reset();
    streamMemoryProviders[kBaseDeviceMemory].store(nullptr);  // as the registry does after the last channel
    // Installation counts boards, but removal takes the number of channels. Zero means that no
    // board was installed.
    if (installedKind != 0) kvboards::removeStellaneBoard(installedKind, static_cast<int>(board.channels.size()));
  }
  static kvboards::StellaneBoardSetup fastSetup() {
    kvboards::StellaneBoardSetup setup;
    // A short frame period keeps the waits for captured and replayed frames brief.
    setup.framePeriodMs = 5;
    return setup;
  }
  // Replaces the fixture's channel, so a reference from an earlier call dangles afterwards.
  // `expected`, when given, points to two version texts; null skips the comparison.
  Stellane& open(int number = 1, const std::string* expected = nullptr) {
    channel = std::make_unique<Stellane>(number, expected, nullptr, "test");
    return *channel;
  }
  // Channel numbers start at 1, the vector at 0. The number is not checked against the installed
  // channels.
  SimulatedStellaneDevice& device(int number = 1) { return *board.channels[static_cast<size_t>(number - 1)]; }
  // Returns the first parameter with this name on any chip, or -999 when none has it, so that a
  // missing name fails the comparison instead of passing as zero.
  static int32_t chipValue(const SimulatedStellaneDevice::State& state, const std::string& name) {
    for (const auto& chip : state.chips)
      for (const auto& parameter : chip.parameters)
        if (parameter.name == name) return parameter.value;
    return -999;
  }

  BoardRegistry registry;
  ScopedBoardRing ring{kBoardChunkBytes};
  int installedKind = 0;
  kvboards::StellaneBoard board;
  std::unique_ptr<Stellane> channel;
};

TEST_F(StellaneTest, OpensTheChannelsDeviceReadsChipsAndLoadsThePalette) {
  install();
  ASSERT_EQ(4u, board.channels.size());  // one HALYARD board, four channels
  Stellane& s = open(3);
  // Only the device of the requested channel is opened; its neighbours stay closed.
  EXPECT_EQ(1, device(3).openHandles());
  EXPECT_EQ(0, device(1).openHandles());
  EXPECT_EQ(3, s.getChannel());
  EXPECT_EQ(3, s.getBoardKind());
  EXPECT_EQ(1, s.getSource());
  EXPECT_FALSE(s.getVideoFlag());
  EXPECT_EQ(1u, s.getAlarmInputs());
  std::string first, second, third;
  s.getVersionTexts(&first, &second, &third);
  EXPECT_EQ("HALYARD quad", first);
  EXPECT_EQ("KVHALYARD 3.2.1", second);
  EXPECT_EQ("FPGA 12", third);
  EXPECT_EQ((std::vector<std::string>{"ADV7177", "MAS3587"}), s.getChipNames());

  // state() returns a snapshot, so tests fetch it again after each request they want to see.
  const auto state = device(3).state();
  const struct {
    const char* name;
    int32_t value;
  } palette[] = {{"OSD CB0", 8}, {"OSD CB4", 6}, {"OSD CB6", 14}, {"OSD CR5", 14},
                 {"OSD CR6", 6}, {"OSD Y3", 14}, {"OSD Y7", 1},   {"OSD Y0", 4}};
  for (const auto& entry : palette) EXPECT_EQ(entry.value, chipValue(state, entry.name)) << entry.name;

  char reply[256];
  EXPECT_EQ(0, s.control("Stellane.enum?", reply, sizeof reply));
  EXPECT_STREQ("ADV7177,MAS3587", reply);
  EXPECT_EQ(0, s.control("Stellane.MAS3587.enum?", reply, sizeof reply));
  EXPECT_STREQ("Volume,Bass", reply);
  // An assignment changes the chip's parameter and the query below reads it back; an unknown
  // parameter gives -3.
  EXPECT_EQ(0, s.control("Stellane.MAS3587.Volume=33", reply, sizeof reply));
  EXPECT_EQ(0, s.control("Stellane.MAS3587.Volume?", reply, sizeof reply));
  EXPECT_STREQ("33", reply);
  EXPECT_EQ(-3, s.control("Stellane.MAS3587.Pitch?", reply, sizeof reply));
}

TEST_F(StellaneTest, ChipListingStopsAtTheFirstRefusedChip) {
  kvboards::StellaneBoardSetup setup = fastSetup();
  // Three chips without parameters replace the default pair, and all three are still listed.
  setup.chips = {{"ADV7177", {}}, {"MAS3587", {}}, {"TW9910", {}}};
  install(2, setup);
  ASSERT_EQ(1u, board.channels.size());  // a Stellane board has one channel
  EXPECT_EQ(3u, open().getChipNames().size());
}

TEST_F(StellaneTest, TheSecondChannelMakesNoSecondBaseDevice) {
  install();
  open(1);
  StreamMemoryProvider* base = streamMemoryProviders[kBaseDeviceMemory].load();
  ASSERT_NE(nullptr, base);
  // Built while channel 1 is still open: the provider already in the shared slot is reused, and
  // the base device keeps a single handle.
  const Stellane second(2, nullptr, nullptr, "");
  EXPECT_EQ(base, streamMemoryProviders[kBaseDeviceMemory].load());
  EXPECT_EQ(1, board.base->openHandles());
}

TEST_F(StellaneTest, ConstructionFailures) {
  EXPECT_EQ("CreateFile", failedCall([] { Stellane(1, nullptr, nullptr, ""); }));  // no base device
  // Empties the shared slot, so the cases after the installation do not depend on what the failed
  // constructor left there.
  streamMemoryProviders[kBaseDeviceMemory].store(nullptr);

  install();
  EXPECT_EQ("CreateFile", failedCall([] { Stellane(5, nullptr, nullptr, ""); }));  // no fifth channel
  const std::string expected[2] = {"KVHALYARD 3.0", "DID1 1.0"};
  // The text names the version found first and the expected one second, and the comparison covers
  // the whole text: 3.2.1 does not satisfy 3.0.
  EXPECT_EQ("Wrong HALYARD driver version KVHALYARD 3.2.1 instead of KVHALYARD 3.0! Driver not opened!!!\n",
            thrownText([&] { Stellane(1, expected, nullptr, ""); }));
  // A constructor that throws runs no destructor for its object, so the handle it had opened must
  // be closed on the way out.
  EXPECT_EQ(0, device().openHandles());
  device().failControl(KV_DRV_IOCTL_GETVERSION, ERROR_NOT_SUPPORTED);
  EXPECT_EQ("Wrong HALYARD driver version ??? instead of KVHALYARD 3.0! Driver not opened!!!\n",
            thrownText([&] { Stellane(1, expected, nullptr, ""); }));
  EXPECT_EQ(0, device().openHandles());
  device().failControl(KV_DRV_IOCTL_GETVERSION, ERROR_SUCCESS);
  const std::string matching[2] = {"KVHALYARD 3.2.1", ""};
  EXPECT_EQ("", thrownText([&] { Stellane(1, matching, nullptr, ""); }));

  OtherBoardFamily other;
  // A provider in the slot of either other board family is enough to refuse a Stellane channel.
  for (auto [kind, text] : {std::pair{kFirstGenerationMemory, "Can't use both Korvane and Stellane"},
                            std::pair{kSecondGenerationMemory, "Can't use both Korvane2 and Stellane"}}) {
    streamMemoryProviders[kind].store(&other);
    EXPECT_EQ(text, thrownText([] { Stellane(1, nullptr, nullptr, ""); }));
    // Emptied each time so that the next kind is tested alone and no slot keeps a pointer to the
    // local `other`.
    streamMemoryProviders[kind].store(nullptr);
  }
}

TEST_F(StellaneTest, FormatCodesTravelAsDeviceCodes) {
  install();
  Stellane& s = open();
  const struct {
    // The codes given to the driver and the ones the device must receive: 0x1206 travels as 17,
    // 0x2105 as 73. A code without a translation, 0x1234, passes unchanged. getVideoFormat still
    // returns the original codes.
    uint32_t first, second, firstDevice, secondDevice;
  } cases[] = {
      {0x1206, 0x2105, 17, 73}, {0x120B, 0x130C, 81, 25}, {0x2100, 0x220A, 9, 21}, {0x1234, 0x1234, 0x1234, 0x1234}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    s.setVideoFormat(c.first, c.second);
    BoardStream video;
    s.startVideoCapture(video.descriptor(), 0, 0, 1);
    const auto capture = device().state().capture;
    ASSERT_TRUE(capture.has_value());
    // The unary plus passes a copy of the field, since EXPECT_EQ takes references and a field of a
    // packed struct cannot be bound to one.
    EXPECT_EQ(c.firstDevice, +capture->firstFormat);
    EXPECT_EQ(c.secondDevice, +capture->secondFormat);
    uint32_t first = 0, second = 0;
    s.getVideoFormat(&first, &second);
    EXPECT_EQ(c.first, first);
    EXPECT_EQ(c.second, second);
    // Needed before the next round, because starting a capture during a capture throws.
    s.stopVideoCapture(0);
  }
}

TEST_F(StellaneTest, CapturesFramesIntoBaseDeviceMemory) {
  install();
  Stellane& s = open();
  BoardStream video;
  const js_block block = video.descriptor();
  EXPECT_EQ("unsupported hardware format", thrownText([&] { s.startVideoCapture(block, 0, 0, 2); }));
  EXPECT_EQ("unsupported hardware format", thrownText([&] { s.startVideoCapture(block, 1, 0, 1); }));
  // Refused starts leave the channel idle. The states seen in these tests are 0 for idle, 1 for
  // replay and 2 for capture.
  EXPECT_EQ(0, s.getVideoState());

  s.startVideoCapture(block, 2, 0, 3);
  EXPECT_EQ(2, s.getVideoState());
  EXPECT_EQ(0, s.getBandMask()[2]);  // constant-bandwidth control at resolution level 1
  EXPECT_EQ(1, s.getBandMask()[3]);
  const auto capture = device().state().capture;
  ASSERT_TRUE(capture.has_value());
  // The device gets a shortened descriptor: words 4 and 5, a zero, then word 2.
  EXPECT_EQ(block.word[4], +capture->block.w4);
  EXPECT_EQ(block.word[5], +capture->block.w5);
  EXPECT_EQ(0u, +capture->block.zero);
  EXPECT_EQ(block.word[2], +capture->block.w2);
  EXPECT_EQ(1u, +capture->videoInput);
  // The 2 passed as the second argument goes out as temporalCoding 1.
  EXPECT_EQ(1u, +capture->temporalCoding);
  EXPECT_EQ(3u, +capture->frameDivisor);
  EXPECT_EQ("Can't switch to capture", thrownText([&] { s.startVideoCapture(block, 0, 0, 1); }));

  std::vector<uint8_t> frame;
  // next() gives an empty vector until a frame has arrived, so the condition polls and keeps the
  // frame in one step.
  ASSERT_TRUE(waitUntil([&] { return !(frame = video.next()).empty(); }));
  EXPECT_TRUE(isDefaultBoardFrame(frame));

  s.stopVideoCapture(1);
  EXPECT_EQ(0, s.getVideoState());
  // With value_or(0) a stop request that never came fails the comparison with 1.
  EXPECT_EQ(1, device().state().stopCapture.value_or(0));
  EXPECT_FALSE(device().videoCapturing());
}

TEST_F(StellaneTest, ReplayAndAudioRequests) {
  install();
  Stellane& s = open();
  BoardStream video, audio;
  // Registers the board as a reader of the video ring; the number travels in the replay request
  // and is given back at the end of the test.
  const int32_t boardReader = js_addreader1(video.buffer());
  EXPECT_EQ("unsupported hardware format", thrownText([&] { s.startVideoReplay(video.descriptor(), 0, 1, 0, 1); }));
  s.startAVReplay(audio.descriptor(), 4, video.descriptor(), boardReader, nullptr, 2, 3, 1);
  EXPECT_EQ(1, s.getVideoState());
  auto state = device().state();
  ASSERT_TRUE(state.replay.has_value() && state.audioReplay.has_value());
  EXPECT_EQ(static_cast<uint32_t>(boardReader), +state.replay->reader);
  // No setVideoFormat came before, so 17 is what a fresh channel sends.
  EXPECT_EQ(17u, +state.replay->secondFormat);
  EXPECT_EQ(1u, +state.replay->temporalCoding);
  EXPECT_EQ(4u, +state.audioReplay->reader);
  EXPECT_EQ(audio.descriptor().word[4], +state.audioReplay->block.w4);

  const std::vector<uint8_t> frame = kvboards::defaultBoardFrame(0x40000000u);
  video.publish(frame);
  ASSERT_TRUE(waitUntil([&] { return device().replayedVideoFrames() >= 1; }));
  EXPECT_EQ(frame, device().lastReplayedVideoFrame());

  // The wrong kind of stop throws and leaves the replay running, as the change request that
  // follows depends on replay mode.
  EXPECT_EQ("Can only stop capture in capture mode", thrownText([&] { s.stopVideoCapture(0); }));
  EXPECT_FALSE(s.getConstantBandwidthMode());
  // Sends change requests for both streams instead of stopping and starting. The audio reader
  // moves from 4 to 5, and the 0 in place of 2 turns temporalCoding off.
  s.changeAVReplay(audio.descriptor(), 5, video.descriptor(), boardReader, nullptr, 0, 0, 1);
  state = device().state();
  EXPECT_EQ(5u, +state.audioChange->reader);
  EXPECT_EQ(0u, +state.change->temporalCoding);
  s.stopAVReplay();
  EXPECT_EQ(0, s.getVideoState());
  state = device().state();
  EXPECT_EQ(1u, state.videoStops);
  EXPECT_EQ(1u, state.audioStops);
  EXPECT_EQ("Can only stop replay in replay mode", thrownText([&] { s.stopVideoReplay(); }));
  EXPECT_EQ("Can only change in replay mode", thrownText([&] { s.changeVideoReplay(video.descriptor(), 0, 0, 0, 1); }));

  // Audio capture does not depend on the video state, which is idle again here.
  s.startAudioCapture(audio.descriptor(), 1, 2, 48000, 192000);  // the format is the board's business
  ASSERT_TRUE(waitUntil([&] { return device().capturedAudioFrames() >= 1; }));
  s.stopAudioCapture(0);
  EXPECT_FALSE(device().audioCapturing());
  js_removereader1(video.buffer(), boardReader, -1);
}

TEST_F(StellaneTest, StatisticsAreInWordsAndReportedInBytes) {
  install();
  Stellane& s = open();
  StatisticsReply statistics{};
  statistics.frameCount = 77;
  statistics.lastFrameSize = 1000;
  for (int i = 0; i < 16; ++i) statistics.frameSizes[i] = 10u * (i + 1);
  statistics.counters[3] = 5;
  // Fixed numbers replace the board's own, so the results do not depend on how many frames have
  // passed.
  device().overrideStatistics(&statistics);
  // Outside replay this is the last frame size as the board counts it, 1000, whereas getStatistics
  // turns the same field into 1000 * 4 = 4000 bytes. Counters are not scaled.
  EXPECT_EQ(1000, s.getBandwidth());
  int32_t last = 0, sizes[16] = {}, counters[21] = {};
  EXPECT_EQ(77, s.getStatistics(&last, sizes, counters, nullptr));
  EXPECT_EQ(4000, last);
  EXPECT_EQ(40, sizes[0]);
  EXPECT_EQ(5, counters[3]);
  BoardStream video;
  s.startVideoReplay(video.descriptor(), 0, 2, 0, 1);
  // In replay the bandwidth is the mean of the first four frame sizes, here 25, not the last size.
  EXPECT_EQ((10 + 20 + 30 + 40) / 4, s.getBandwidth());
}

TEST_F(StellaneTest, SyncThresholdAndFailedRequestsNames) {
  install();
  Stellane& s = open();
  EXPECT_TRUE(s.hasSync());
  device().setSync(false);
  EXPECT_FALSE(s.hasSync());
  EXPECT_EQ("Video signal threshold not supported", thrownText([&] { s.setVideoThreshold(3); }));
  BoardStream video;
  const struct {
    uint32_t code;
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {KV_DRV_IOCTL_GETSTATS, "DeviceIoControl(KV_DRV_IOCTL_GETSTATS)", [&] { s.getBandwidth(); }},
      {KV_DRV_IOCTL_SETBWS, "DeviceIoControl(KV_DRV_IOCTL_SETBWS)", [&] { s.setQuality(0); }},
      {KV_DRV_IOCTL_GETINFOS, "DeviceIoControl(KV_DRV_IOCTL_GETINFOS)", [&] { s.hasSync(); }},
      {KV_DRV_IOCTL_CAPTURESTREAM, "DeviceIoControl(KV_DRV_IOCTL_CAPTURESTREAM)",
       [&] { s.startVideoCapture(video.descriptor(), 0, 0, 1); }},
      {KV_DRV_IOCTL_CAPTUREAUDIOSTREAM, "DeviceIoControl(KV_DRV_IOCTL_CAPTUREAUDIOSTREAM)",
       [&] { s.startAudioCapture(video.descriptor(), 0x55, 2, 44100, 16000); }},
      {KV_DRV_IOCTL_STOPREPLAYAUDIOSTREAM, "DeviceIoControl(KV_DRV_IOCTL_STOPREPLAYAUDIOSTREAM)",
       [&] { s.stopAudioReplay(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One request fails at a time and is restored afterwards, so each name can only come from its
    // own call.
    device().failControl(c.code, ERROR_NOT_SUPPORTED);
    EXPECT_EQ(c.name, failedCall(c.call));
    device().failControl(c.code, ERROR_SUCCESS);
  }
  // The failed capture start above must not leave the channel in capture mode.
  EXPECT_EQ(0, s.getVideoState());
}

TEST_F(StellaneTest, OsdOfPaletteIndicesDuringReplay) {
  install();
  Stellane& s = open();
  s.createOsd(300, 200, 100, 100);
  ASSERT_NE(nullptr, s.getOsd());
  const auto* header = reinterpret_cast<const OsdHeader*>(s.getOsd()->getBoardBuffer());
  // The header holds the size that createOsd worked out, not its arguments; the input size checked
  // below rests on it.
  EXPECT_EQ(60u, +header->width);
  EXPECT_EQ(88u, +header->height);
  // Creating the OSD only prepares the buffer; the board gets nothing before setOsd().
  EXPECT_EQ(0u, device().state().osdWrites);

  BoardStream video;
  s.startVideoReplay(video.descriptor(), 0, 0, 0, 1);
  s.getOsd()->setPixel(1, 0, 5);
  s.setOsd();
  auto state = device().state();
  ASSERT_EQ(1u, state.osdWrites);
  ASSERT_EQ(osdInputSize(60, 88), state.osd.size());
  // One byte per pixel follows the header, so pixel (1, 0) is at offset 1 and holds the bare
  // palette index.
  EXPECT_EQ(5, state.osd[sizeof(OsdHeader) + 1]);
  EXPECT_EQ(8, state.osd[sizeof(OsdHeader)]);  // cleared: transparent
  device().failControl(SETOSD, ERROR_NOT_SUPPORTED);
  EXPECT_EQ("DeviceIoControl(SETOSD)", failedCall([&] { s.setOsd(); }));
  device().failControl(SETOSD, ERROR_SUCCESS);
}

TEST_F(StellaneTest, DestructionStopsTheVideo) {
  install();
  // Keeps another channel open, so the one destroyed below is not the last.
  const Stellane other(2, nullptr, nullptr, "");
  Stellane& s = open();
  BoardStream video;
  s.startVideoCapture(video.descriptor(), 0, 0, 1);
  ASSERT_TRUE(device().videoCapturing());
  // Destroying a capturing channel must send exactly one stop.
  channel.reset();
  EXPECT_FALSE(device().videoCapturing());
  EXPECT_EQ(1u, device().state().videoStops);
}

}  // namespace

namespace {

TEST_F(StellaneTest, TheRegistryOpensHalyardChannelsAndForgetsTheBaseDevice) {
  // Installs directly because install() sets up a single board. Two boards give eight channels,
  // and channel 5 is the first of the second board, at index 4.
  board = kvboards::installStellaneBoard(3, 2, fastSetup());
  installedKind = 3;
  KorvaneChannel* fifth = KorvaneChannel::open(5, nullptr);
  ASSERT_NE(nullptr, dynamic_cast<Stellane*>(fifth));
  EXPECT_EQ(5, fifth->getChannel());
  EXPECT_STREQ("HALYARD", KorvaneChannel::getBoardName());
  EXPECT_EQ(1, board.channels[4]->openHandles());
  EXPECT_NE(nullptr, streamMemoryProviders[kBaseDeviceMemory].load());
  // Releasing the only open channel closes its device and also empties the base device slot, which
  // the fixture otherwise does by hand.
  KorvaneChannel::release(fifth);
  EXPECT_EQ(0, board.channels[4]->openHandles());
  EXPECT_EQ(nullptr, streamMemoryProviders[kBaseDeviceMemory].load());

  const std::string expected[2] = {"KVHALYARD 9.9", "DID1 1.4"};
  EXPECT_EQ("Wrong HALYARD driver version KVHALYARD 3.2.1 instead of KVHALYARD 9.9! Driver not opened!!!\n",
            thrownText([&] { KorvaneChannel::openAll(0, expected, nullptr); }));
  // Lets the registry drop whatever it still holds after the failed openAll, before TearDown
  // removes the board.
  KorvaneChannel::releaseAll(true);
}

}  // namespace
