// Tests of the second-generation board driver on its simulated board.
#include "kvapi/kvstream/boards/Korvane2.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kvstream/boards/BoardParameter.h"
#include "kvapi/kvstream/boards/OsdPixmap.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "platform/kernel/base/winerror.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/ThrownText.h"

using namespace korvane2_ioctl;
using kvboards::SimulatedKorvane2Device;

namespace {

// The fixture runs real Korvane2 channels against a pair of simulated devices. A test first calls
// install(), then open() to build the channel for device 1 or 2, and looks through device() at
// what the driver side received, or makes a request fail there. TearDown() closes the channel and
// then takes the board away. The number given to open() and device() is the same, so both sides of
// one channel can be compared.
class Korvane2Test : public ::testing::Test {
 protected:
  void install(kvboards::Korvane2BoardSetup setup = fastSetup()) { devices = kvboards::installKorvane2Board(2, setup); }
  void TearDown() override {
    // The channel goes first, so that its device handle is closed while the board is still
    // installed. Both steps also run after a test that has already reset the channel, where
    // reset() on an empty pointer does nothing.
    channel.reset();
    kvboards::removeKorvane2Board(2);
  }
  static kvboards::Korvane2BoardSetup fastSetup() {
    kvboards::Korvane2BoardSetup setup;
    // A frame every 5 ms keeps the tests that wait for several frames short.
    setup.framePeriodMs = 5;
    return setup;
  }
  Korvane2& open(int number = 1) {
    // The new channel is built before the assignment destroys an earlier one, so a second call has
    // both open for a moment. The returned reference dies with channel.reset().
    channel = std::make_unique<Korvane2>(number, nullptr, "test");
    return *channel;
  }
  // Numbers count from 1 while the vector counts from 0, and the index is not checked, so
  // install() must have run and the number must be 1 or 2.
  SimulatedKorvane2Device& device(int number = 1) { return *devices[static_cast<size_t>(number - 1)]; }

  BoardRegistry registry;
  ScopedBoardRing ring{kBoardChunkBytes};
  std::vector<std::shared_ptr<SimulatedKorvane2Device>> devices;
  std::unique_ptr<Korvane2> channel;
};

TEST_F(Korvane2Test, OpensItsChannelsDeviceAndReadsVersionsAndChips) {
  install();
  Korvane2& k = open(2);
  // Opening channel 2 must take a handle on the second device and leave the first one alone.
  EXPECT_EQ(1, device(2).openHandles());
  EXPECT_EQ(0, device(1).openHandles());
  EXPECT_EQ(2, k.getChannel());
  EXPECT_EQ(4, k.getBoardKind());
  EXPECT_EQ(5, k.getMaxTemporalLevel());
  EXPECT_EQ(50, k.getStatsPeriod());
  EXPECT_EQ(0, k.getSource());
  std::string first, second, third;
  k.getVersionTexts(&first, &second, &third);
  EXPECT_EQ("Korvane2 PCI", first);
  EXPECT_EQ("KVPCI2 driver 2.1.0", second);
  EXPECT_EQ("firmware 1.7", third);

  BoardParameterSet* audio = k.findParameterSet("MAS3587");
  ASSERT_NE(nullptr, audio);
  EXPECT_EQ(0, audio->getChipIndex());
  auto* volume = dynamic_cast<RangeBoardParameter*>(audio->find("Volume"));
  ASSERT_NE(nullptr, volume);
  EXPECT_EQ(100, volume->getSecondBound());
  EXPECT_EQ(80, volume->getDefault());
  EXPECT_NE(nullptr, dynamic_cast<BinaryBoardParameter*>(audio->find("Loudness")));
  ASSERT_NE(nullptr, k.findParameterSet("ADV7177"));
  // The list starts empty and must stay so: the ADV7177 has a parameter set that can be found, but
  // the set holds no parameters.
  std::vector<std::string> names;
  k.findParameterSet("ADV7177")->list(&names);
  EXPECT_TRUE(names.empty());

  // From here on k dangles. The simulated device can still be asked, because the fixture holds a
  // shared pointer to it.
  channel.reset();
  EXPECT_EQ(0, device(2).openHandles());
}

TEST_F(Korvane2Test, HalyardModelStartsOnInputTwo) {
  kvboards::Korvane2BoardSetup setup = fastSetup();
  setup.modelName = "Korvane Halyard II";
  install(setup);
  EXPECT_EQ(2, open().getSource());
}

TEST_F(Korvane2Test, InputsAndModesOutsideTheBoardsRangeBecomeFour) {
  install();
  Korvane2& k = open();
  // Sources 0 to 3 are kept, while of the modes tried just 0 and 3 are. Anything else becomes 4,
  // so a given 2 yields source 2 but mode 4, and -1 yields 4 for both.
  const struct {
    int32_t given, source, mode;
  } cases[] = {{0, 0, 0}, {2, 2, 4}, {3, 3, 3}, {1, 1, 4}, {7, 4, 4}, {-1, 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    k.setSource(c.given);
    k.setVideoMode(c.given);
    EXPECT_EQ(c.source, k.getSource());
    EXPECT_EQ(c.mode, k.getVideoMode());
  }
}

TEST_F(Korvane2Test, ConstructionFailures) {
  // No board is installed yet, so opening the device is the step that fails.
  EXPECT_EQ("CreateFile", failedCall([] { Korvane2(1, nullptr, ""); }));

  install();
  // With two devices installed, the numbers just outside 1 and 2 must fail in the same way as a
  // missing board.
  for (int32_t number : {0, 3, -1}) EXPECT_EQ("CreateFile", failedCall([number] { Korvane2(number, nullptr, ""); }));
  device().failControl(IOCTL_GETVERSION, ERROR_NOT_SUPPORTED);
  EXPECT_EQ("DeviceIoControl(IOCTL_GETVERSION)", failedCall([] { Korvane2(1, nullptr, ""); }));
  // A constructor that throws gets no destructor call, so the handle opened before the failed
  // request has to be given back on the way out.
  EXPECT_EQ(0, device().openHandles());
  // The version request must work again before the next case, or construction would stop there and
  // never reach the chip count.
  device().failControl(IOCTL_GETVERSION, ERROR_SUCCESS);
  device().failControl(IOCTL_TUNE_BOARD, ERROR_NOT_SUPPORTED);
  EXPECT_EQ("DeviceIoControl(IOCTL_TUNE_BOARD(GetNumberOfChips))", failedCall([] { Korvane2(1, nullptr, ""); }));
  EXPECT_EQ(0, device().openHandles());
  device().failControl(IOCTL_TUNE_BOARD, ERROR_SUCCESS);

  OtherBoardFamily other;
  for (auto [kind, text] : {std::pair{kFirstGenerationMemory, "Can't use both Korvane2 and DID1"},
                            std::pair{kBaseDeviceMemory, "Can't use both Korvane2 and Stellane"}}) {
    // A provider in another family's slot stands for a board of that family in use, which the
    // constructor must refuse, again without keeping its handle.
    streamMemoryProviders[kind].store(&other);
    EXPECT_EQ(text, thrownText([] { Korvane2(1, nullptr, ""); }));
    // The slot is shared by the whole process and points at a local object, so it is emptied
    // before the next case and before that object goes away.
    streamMemoryProviders[kind].store(nullptr);
    EXPECT_EQ(0, device().openHandles());
  }
}

TEST_F(Korvane2Test, FirstChannelProvidesStreamMemoryUntilItCloses) {
  install();
  Korvane2& k = open();
  // The second channel opens while the first already provides the memory. Closing it later must
  // therefore leave the slot filled, and closing the first must empty it.
  auto second = std::make_unique<Korvane2>(2, nullptr, "");
  ASSERT_NE(nullptr, streamMemoryProviders[kSecondGenerationMemory].load());
  {
    // The inner scope ends the stream while both channels are open, so its blocks go back to a
    // provider that still exists. The count of 0 after the scope shows that none is left behind.
    BoardStream stream;
    const js_block block = stream.descriptor();
    EXPECT_NE(0u, block.word[2]);  // the driver's handle of the header block
    // Word 1 is the block's address in this process, and it must be the very address the device's
    // memory gives for the handle in word 2.
    EXPECT_EQ(block.word[1],
              reinterpret_cast<uintptr_t>(device().memory().address(static_cast<uint32_t>(block.word[2]))));
    EXPECT_GT(device().memory().blocks(), 1u);
  }
  EXPECT_EQ(0u, device().memory().blocks());
  second.reset();
  EXPECT_NE(nullptr, streamMemoryProviders[kSecondGenerationMemory].load());
  EXPECT_EQ(1, k.getChannel());
  channel.reset();
  EXPECT_EQ(nullptr, streamMemoryProviders[kSecondGenerationMemory].load());
}

TEST_F(Korvane2Test, MappedMemoryRequests) {
  install();
  Korvane2& k = open();
  const js_block block = k.getMappedMem(100);
  ASSERT_NE(0u, block.word[1]);
  EXPECT_EQ(0u, block.word[4]);
  // Mapping a block again that is already mapped here yields the same address, not a second view
  // elsewhere.
  EXPECT_EQ(block.word[1], k.remapUserMem(block).word[1]);
  k.unmapFreeMem(block);
  // The block went back in the line before, so the driver refuses it now, and the refusal reaches
  // the caller as an exception.
  EXPECT_EQ("DeviceIoControl(IOCTL_UNMAP_FREE_MEM)", failedCall([&] { k.unmapFreeMem(block); }));
}

TEST_F(Korvane2Test, CapturesBoardFramesIntoTheStream) {
  install();
  Korvane2& k = open();
  k.setSource(3);
  k.setVideoFlag(true);
  BoardStream video;
  k.startVideoCapture(video.descriptor(), 0, 0, 1);
  // The state numbers used throughout these tests are 0 for idle, 1 for replay, 2 for capture and
  // 3 for paused capture.
  EXPECT_EQ(2, k.getVideoState());
  std::vector<std::vector<uint8_t>> frames;
  ASSERT_TRUE(waitUntil([&] {
    // Each poll drains what the stream holds at that moment, and frames keeps the total across
    // polls, so the three frames need not arrive together.
    for (auto frame = video.next(); !frame.empty(); frame = video.next()) frames.push_back(frame);
    return frames.size() >= 3;
  }));
  for (const auto& frame : frames) EXPECT_TRUE(isDefaultBoardFrame(frame));

  const auto capture = device().state().capture;
  ASSERT_TRUE(capture.has_value());
  // The unary plus makes a plain value of each field, so that gtest's reference parameters bind to
  // a copy and not to the field inside the request structure.
  EXPECT_EQ(video.descriptor().word[2], +capture->videoBuffer);
  EXPECT_EQ(0x1206u, +capture->firstFormat);
  EXPECT_EQ(0x1206u, +capture->secondFormat);
  EXPECT_EQ(3u, +capture->videoInput);
  EXPECT_EQ(1u, +capture->videoFlag);
  EXPECT_EQ(0u, +capture->temporalCoding);
  // A capture of video alone leaves the audio buffer at 0, which is how the request shows that a
  // medium is not part of it.
  EXPECT_EQ(0u, +capture->audioBuffer);
  EXPECT_TRUE(k.getConstantBandwidthMode());
  EXPECT_GT(k.getStatistics(nullptr, nullptr, nullptr, nullptr), 2);

  k.stopVideoCapture(0);
  EXPECT_EQ(0, k.getVideoState());
  EXPECT_FALSE(device().videoCapturing());
  const auto stop = device().state().stopCapture;
  ASSERT_TRUE(stop.has_value());
  // Argument 0 is a full stop: the video flag is set, the pause flag is clear, and audio, which
  // never ran, is not mentioned.
  EXPECT_EQ(1, +stop->stopVideo);
  EXPECT_EQ(0, +stop->stopAudio);
  EXPECT_EQ(0, +stop->pauseVideo);
}

TEST_F(Korvane2Test, TargetBandwidthAdaptsTheQuantisersWhileCapturing) {
  install();
  Korvane2& k = open();
  BoardStream video;
  k.setBandwidth(2000);
  k.startVideoCapture(video.descriptor(), 0, 0, 1);
  // The test itself writes no quantisers, so a rising count shows that the channel adapts them on
  // its own while it captures.
  ASSERT_TRUE(waitUntil([&] { return device().state().quantiserWrites >= 3; }));
  k.stopVideoCapture(0);
  // The count is taken after the stop has returned. The 60 ms that follow span twelve frame
  // periods of 5 ms, time enough for a writer that was still running to raise it.
  const uint32_t writes = device().state().quantiserWrites;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(writes, device().state().quantiserWrites);
}

TEST_F(Korvane2Test, AudioFormatWordOfTheCapture) {
  install();
  Korvane2& k = open();
  BoardStream audio;
  k.setAudioSource(2);
  k.startAudioCapture(audio.descriptor(), 0x55, 2, 44100, 16000);
  auto capture = device().state().capture;
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(0x04081923u, +capture->audioFormat);  // 0x23, 0x9 stereo, 44100 Hz, index 4
  EXPECT_EQ(2u, +capture->audioInput);
  EXPECT_EQ(0u, +capture->videoBuffer);
  ASSERT_TRUE(waitUntil([&] { return device().capturedAudioFrames() >= 2; }));
  k.stopAudioCapture(0);

  k.startAudioCapture(audio.descriptor(), 0x55, 1, 22050, 4000);
  // The state is read afresh, since capture still holds a copy of the first request. The low byte
  // 0x23 is the same in both words, and the top byte carries the index, 4 before and 7 here.
  EXPECT_EQ(0x07102223u, +device().state().capture->audioFormat);  // mono, 22050 Hz, index 7
  k.stopAudioCapture(0);

  // The first pair has the accepted format tag with a rate that is refused, the second an accepted
  // rate with another tag. Neither attempt may leave the audio state changed.
  for (const auto& format : {std::pair<uint16_t, uint32_t>{0x55, 48000}, {1, 44100}})
    EXPECT_EQ("unsupported hardware format",
              thrownText([&] { k.startAudioCapture(audio.descriptor(), format.first, 2, format.second, 16000); }));
  EXPECT_EQ(0, k.getAudioState());
}

TEST_F(Korvane2Test, PausedCaptureRestartsButRefusesReplay) {
  install();
  Korvane2& k = open();
  BoardStream video;
  k.startVideoCapture(video.descriptor(), 2, 0, 1);
  // A capture that is already running cannot be started again. It has to be paused or stopped
  // first.
  EXPECT_EQ("Can't switch to capture", thrownText([&] { k.startVideoCapture(video.descriptor(), 0, 0, 1); }));
  // Argument 1 pauses instead of stopping. From the paused state a new capture is accepted, but a
  // replay is refused until a full stop has brought the channel back to idle.
  k.stopVideoCapture(1);
  EXPECT_EQ(3, k.getVideoState());
  EXPECT_EQ(1, +device().state().stopCapture->pauseVideo);
  k.startVideoCapture(video.descriptor(), 0, 0, 1);
  EXPECT_EQ(2, k.getVideoState());
  k.stopVideoCapture(1);
  EXPECT_EQ("Can't switch to replay", thrownText([&] { k.startVideoReplay(video.descriptor(), 0, 0, 0, 1); }));
  k.stopVideoCapture(0);
  EXPECT_EQ("Can only stop capture in capture or paused mode", thrownText([&] { k.stopVideoCapture(0); }));
}

TEST_F(Korvane2Test, ReplaysTheStreamsFramesToTheBoard) {
  install();
  Korvane2& k = open();
  BoardStream video;
  // The board reads the stream through a reader registered here. It belongs to the test, which
  // removes it again at the end.
  const int32_t boardReader = js_addreader1(video.buffer());
  // Level 1 is refused for replay, while 0 and 2 are accepted below. The refusal comes before any
  // state change, so the next start works from idle.
  EXPECT_EQ("unsupported hardware format: tempLevel 1 ",
            thrownText([&] { k.startVideoReplay(video.descriptor(), boardReader, 1, 0, 1); }));
  k.startVideoReplay(video.descriptor(), boardReader, 2, 1, 3);
  EXPECT_EQ(1, k.getVideoState());
  const auto replay = device().state().replay;
  ASSERT_TRUE(replay.has_value());
  EXPECT_EQ(static_cast<uint32_t>(boardReader), +replay->videoReader);
  EXPECT_EQ(1u, +replay->temporalCoding);
  EXPECT_EQ(3u, +replay->frameDivisor);
  EXPECT_FALSE(k.getConstantBandwidthMode());

  const std::vector<uint8_t> frame = kvboards::defaultBoardFrame(0x41000000u);
  // The frame is published while the replay runs, and the device must receive the same bytes
  // through the reader it was given.
  video.publish(frame);
  ASSERT_TRUE(waitUntil([&] { return device().replayedVideoFrames() >= 1; }));
  EXPECT_EQ(frame, device().lastReplayedVideoFrame());

  // A refused change does not end the replay: the valid change after it still finds the channel in
  // replay mode.
  EXPECT_EQ("unsupported hardware format", thrownText([&] { k.changeVideoReplay(video.descriptor(), 0, 3, 0, 1); }));
  k.changeVideoReplay(video.descriptor(), boardReader, 0, 0, 1);
  EXPECT_EQ(0u, +device().state().change->temporalCoding);
  k.stopVideoReplay();
  EXPECT_EQ(0, k.getVideoState());
  EXPECT_FALSE(device().videoReplaying());
  EXPECT_EQ("Can only stop replay in replay mode", thrownText([&] { k.stopVideoReplay(); }));
  EXPECT_EQ("Can only change in replay mode", thrownText([&] { k.changeVideoReplay(video.descriptor(), 0, 0, 0, 1); }));
  js_removereader1(video.buffer(), boardReader, -1);
}

TEST_F(Korvane2Test, AudioReplayTakesMp3Only) {
  install();
  Korvane2& k = open();
  BoardStream audio;
  // Both structures are zero apart from the tag, so the tag alone decides between refusal and
  // acceptance. A null format is refused with the same text.
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = 1;
  WAVEFORMATEX mp3{};
  mp3.wFormatTag = 0x55;
  EXPECT_EQ("unsupported hardware format", thrownText([&] { k.startAudioReplay(audio.descriptor(), 2, &pcm); }));
  EXPECT_EQ("unsupported hardware format", thrownText([&] { k.startAudioReplay(audio.descriptor(), 2, nullptr); }));
  k.startAudioReplay(audio.descriptor(), 2, &mp3);
  EXPECT_EQ(1, k.getAudioState());
  // Audio and video keep separate states, so an audio replay leaves video idle and its buffer at 0
  // in the request.
  EXPECT_EQ(0, k.getVideoState());
  const auto replay = device().state().replay;
  ASSERT_TRUE(replay.has_value());
  EXPECT_EQ(2u, +replay->audioReader);
  EXPECT_EQ(0u, +replay->videoBuffer);
  k.changeAudioReplay(audio.descriptor(), 3, &mp3);
  EXPECT_EQ(3u, +device().state().change->audioReader);
  EXPECT_EQ("Can't switch to capture",
            thrownText([&] { k.startAudioCapture(audio.descriptor(), 0x55, 2, 44100, 16000); }));
  k.stopAudioReplay();
  EXPECT_EQ(0, k.getAudioState());
  EXPECT_EQ(1, +device().state().stopReplay->stopAudio);
  EXPECT_FALSE(device().audioReplaying());
}

TEST_F(Korvane2Test, OsdIsClippedAndSentOnlyDuringReplay) {
  install();
  Korvane2& k = open();
  // The size is cut to what fits from the given corner: 300 + 60 = 360 columns and 200 + 88 = 288
  // lines. The position itself is kept.
  k.createOsd(300, 200, 100, 100);
  ASSERT_NE(nullptr, k.getOsd());
  const auto* header = reinterpret_cast<const OsdHeader*>(k.getOsd()->getBoardBuffer());
  EXPECT_EQ(300u, +header->x);
  EXPECT_EQ(200u, +header->y);
  EXPECT_EQ(60u, +header->width);
  EXPECT_EQ(88u, +header->height);
  EXPECT_EQ(0u, device().state().osdWrites);  // idle: nothing sent
  BoardStream video;
  k.startVideoCapture(video.descriptor(), 0, 0, 1);
  k.setOsd();
  EXPECT_EQ(0u, device().state().osdWrites);  // capturing: nothing sent either
  k.stopVideoCapture(0);

  k.startVideoReplay(video.descriptor(), 0, 0, 0, 1);
  // The pixels are drawn into the channel's own pixmap first. Nothing reaches the device until
  // setOsd() sends it.
  k.getOsd()->fillRect(0, 0, 4, 4, 0x80EB6080, true);
  k.setOsd();
  auto state = device().state();
  ASSERT_EQ(1u, state.osdWrites);
  // The size must be right before the copy below reads a pixel behind the header, so this check
  // ends the test on failure.
  ASSERT_EQ(osdInputSize(60, 88), state.osd.size());
  uint32_t pixel = 0;
  std::memcpy(&pixel, state.osd.data() + sizeof(OsdHeader), sizeof pixel);
  EXPECT_EQ(0x80EB6080u, pixel);

  // During replay, deleting sends one more picture in which the drawn pixel is gone. The pixmap
  // object itself stays available.
  k.deleteOsd();
  state = device().state();
  EXPECT_EQ(2u, state.osdWrites);
  std::memcpy(&pixel, state.osd.data() + sizeof(OsdHeader), sizeof pixel);
  EXPECT_NE(0x80EB6080u, pixel);
  EXPECT_NE(nullptr, k.getOsd());
  k.stopVideoReplay();

  k.setVideoFormat(0x2100, 0x2100);
  k.createOsd(0, 200, 10, 100);
  EXPECT_EQ(40u, +reinterpret_cast<const OsdHeader*>(k.getOsd()->getBoardBuffer())->height);  // 240 lines
  k.setVideoFormat(0x0100, 0x0100);
  EXPECT_EQ("Invalid number of lines", thrownText([&] { k.createOsd(0, 0, 10, 10); }));
}

TEST_F(Korvane2Test, StatisticsBandwidthAndQuantisers) {
  install();
  Korvane2& k = open();
  StatisticsReply statistics{};
  statistics.frameCount = 1234;
  statistics.lastFrameSize = 4000;
  // Each entry gets a different value, so a shifted or shortened copy would show: size 15 is 100 *
  // 16 = 1600, and counter 20 is 7 + 20 = 27.
  for (int i = 0; i < 16; ++i) statistics.frameSizes[i] = 100u * (i + 1);
  for (int i = 0; i < 21; ++i) statistics.counters[i] = 7u + i;
  statistics.values[15] = 99;
  device().overrideStatistics(&statistics);
  // While idle the result equals the last frame size divided by 4, 4000 / 4 = 1000.
  EXPECT_EQ(1000, k.getBandwidth());
  int32_t last = 0, sizes[16] = {}, counters[21] = {}, values[16] = {};
  EXPECT_EQ(1234, k.getStatistics(&last, sizes, counters, values));
  EXPECT_EQ(4000, last);
  EXPECT_EQ(1600, sizes[15]);
  EXPECT_EQ(27, counters[20]);
  EXPECT_EQ(99, values[15]);

  BoardStream video;
  k.startVideoReplay(video.descriptor(), 0, 2, 0, 1);  // temporal level 2
  // At temporal level 2 the first four sizes are averaged, 1000 / 4 = 250, and integer division by
  // 4 then gives 62.
  EXPECT_EQ((100 + 200 + 300 + 400) / 4 / 4, k.getBandwidth());
  k.stopVideoReplay();

  int32_t quantisers[42], inverses[42];
  // The added 0x10000 lies above the low 16 bits and must vanish: 66536 for band 0 becomes 1000.
  // The inverse for band 12 is 262144 / 1012 = 259.
  for (int i = 0; i < 42; ++i) quantisers[i] = 0x10000 + 1000 + i, inverses[i] = 262144 / (1000 + i);
  // Mask 2 switches off the first 12 bands, which are then written as 0 in both the quantisers and
  // the inverses.
  k.setBandwidthMask(2);
  k.setBandwidths(quantisers, inverses);
  const auto written = device().state().quantisers;
  ASSERT_TRUE(written.has_value());
  for (int i = 0; i < 42; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i < 12 ? 0 : 1000 + i, +written->quantisers[i]);  // the low 16 bits, off below 12
    EXPECT_EQ(i < 12 ? 0 : 262144 / (1000 + i), +written->inverses[i]);
  }
}

TEST_F(Korvane2Test, SyncAlarmsAndFailedRequestsNames) {
  install();
  Korvane2& k = open();
  EXPECT_TRUE(k.hasSync());
  device().setSync(false);
  EXPECT_FALSE(k.hasSync());
  device().setAlarmInputs(0x81);
  // The inputs come back one bit to the left, 0x81 as 0x102.
  EXPECT_EQ(0x102u, k.getAlarmInputs());
  device().failControl(IOCTL_GET_ALARM_INPUTS, ERROR_NOT_SUPPORTED);
  // This request is an exception to the table below: its failure is not thrown but answered with
  // 1.
  EXPECT_EQ(1u, k.getAlarmInputs());

  // Each row pairs a request code with a call that needs it and the name the resulting error must
  // carry.
  const struct {
    uint32_t code;
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {IOCTL_SET_VIDEO_THRESHOLD, "DeviceIoControl(IOCTL_SET_VIDEO_THRESHOLD)", [&] { k.setVideoThreshold(9); }},
      {IOCTL_GET_INFOS, "DeviceIoControl(IOCTL_GET_INFOS)", [&] { k.hasSync(); }},
      {IOCTL_GET_STATS, "DeviceIoControl(IOCTL_GET_STATS)", [&] { k.getBandwidth(); }},
      {IOCTL_SET_BWS, "DeviceIoControl(IOCTL_SET_BWS)", [&] { k.setQuality(128); }},
      {SET_TRACE_FLAGS, "DeviceIoControl(SET_TRACE_FLAGS)", [&] { k.setTraceFlags(3); }},
      {IOCTL_READ_BAR, "DeviceIoControl(IOCTL_READ_BAR)", [&] { k.readBar(1, 4); }},
      {IOCTL_GET_VIDEO_FILTER, "DeviceIoControl(IOCTL_GET_VIDEO_FILTER)",
       [&] {
         uint8_t a, b;
         k.getVideoFilter(&a, &b);
       }},
      {IOCTL_START_CAPTURE, "DeviceIoControl(IOCTL_START_CAPTURE)",
       [&] { k.startVideoCapture(k.getMappedMem(64), 0, 0, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device().failControl(c.code, ERROR_NOT_SUPPORTED);
    EXPECT_EQ(c.name, failedCall(c.call));
    // Clearing the failure keeps the rows independent, so that the next call fails in its own
    // request and not in this one.
    device().failControl(c.code, ERROR_SUCCESS);
  }
  // The last row failed while starting a capture, and the channel must still count as idle.
  EXPECT_EQ(0, k.getVideoState());
}

TEST_F(Korvane2Test, TextControlReachesTheChipsParameters) {
  install();
  Korvane2& k = open();
  char reply[256] = {};
  // A question mark reads a value, an equals sign writes one, and enum lists the names at the
  // level where it stands, chips or parameters.
  EXPECT_EQ(0, k.control("Korvane2.MAS3587.Volume?", reply, sizeof reply));
  EXPECT_STREQ("80", reply);
  EXPECT_EQ(0, k.control("Korvane2.MAS3587.Volume=55", reply, sizeof reply));
  // Parameters are numbered in the order in which enum lists them, so Volume is 0 and Bass, used
  // further down, is 2.
  EXPECT_EQ(55, device().state().chips[0].parameters[0].value);
  EXPECT_EQ(0, k.control("Korvane2.enum?", reply, sizeof reply));
  EXPECT_STREQ("MAS3587,ADV7177", reply);
  EXPECT_EQ(0, k.control("Korvane2.MAS3587.enum?", reply, sizeof reply));
  EXPECT_STREQ("Volume,Balance,Bass,Treble,Loudness", reply);
  // The buffer is filled beforehand so that the empty answer proves a terminator was written and
  // the old reply is not simply still there.
  std::strcpy(reply, "x");
  EXPECT_EQ(0, k.control("Korvane2.ADV7177.enum?", reply, sizeof reply));
  EXPECT_STREQ("", reply);
  EXPECT_EQ(-3, k.control("Korvane2.MAS3587.Pitch?", reply, sizeof reply));
  // Names must match in full: the beginning of a chip's name is as unknown as a missing parameter.
  EXPECT_EQ(-3, k.control("Korvane2.MAS.Volume?", reply, sizeof reply));

  ASSERT_EQ(0, k.findParameterSet("MAS3587")->find("Bass")->set(-5));
  EXPECT_EQ(-5, device().state().chips[0].parameters[2].value);
  int32_t value = 0;
  EXPECT_EQ(0, k.findParameterSet("MAS3587")->find("Bass")->get(&value));
  EXPECT_EQ(-5, value);
}

TEST_F(Korvane2Test, RawBoardAccessRoundTrips) {
  install();
  Korvane2& k = open();
  k.writeBar(2, 0x40, 0xDEADBEEF);
  EXPECT_EQ(0xDEADBEEFu, k.readBar(2, 0x40));
  // The same offset in another window still reads 0, so the window number really selects a
  // separate area.
  EXPECT_EQ(0u, k.readBar(1, 0x40));

  const uint8_t address[2] = {0x3A, 0x10};
  const uint32_t data[3] = {1, 2, 3};
  k.writeI2c(9, 1, 2, 2, address, 3, data, 5);
  const auto written = device().state().i2cWrite;
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(9u, +written->leadingWord);
  EXPECT_EQ(5u, +written->furtherWord);
  EXPECT_EQ(3u, +written->dataCount);
  EXPECT_EQ(0x10, +written->address[1]);
  uint32_t read[3] = {};
  // Reading with the same address arguments must give back the words just written.
  k.readI2c(9, 1, 2, 2, address, 3, read, 5);
  EXPECT_EQ(3u, read[2]);

  k.writeVcxoCalibration("VCXO27", 1, 10, 20, 30);
  uint8_t a = 0, b = 0, c = 0;
  k.readVcxoCalibration("VCXO27", 1, &a, &b, &c);
  EXPECT_EQ(30, c);
  k.setVcxoCalibration(77);
  k.getVcxoCalibration(&a);
  EXPECT_EQ(77, a);

  uint8_t record[188];
  // The bytes 0 to 187 all differ, so a record that is shifted or cut short cannot compare equal.
  for (int i = 0; i < 188; ++i) record[i] = static_cast<uint8_t>(i);
  k.writeBoardInformation("SERIAL", record);
  uint8_t back[188] = {};
  k.readBoardInformation("SERIAL", back);
  EXPECT_EQ(0, std::memcmp(record, back, sizeof record));

  k.setVideoFilter(4, 5);
  // The call takes two values, and the third one in the request must go out as 0.
  EXPECT_EQ(0, device().state().videoFilter.third);
  k.getVideoFilter(&a, &b);
  EXPECT_EQ(4, a);
  EXPECT_EQ(5, b);
  k.setFreqDeviation(1500);
  // If the request never arrived, value_or() supplies 0 and the comparison fails in the normal way
  // instead of reading an empty optional.
  EXPECT_EQ(1500u, device().state().freqDeviation.value_or(0));
  k.requestFunction55();
  k.requestFunction56();
  EXPECT_EQ(1u, device().state().function55);
  EXPECT_EQ(1u, device().state().function56);
}

TEST_F(Korvane2Test, DestructionStopsWhatRuns) {
  install();
  // It is declared before the streams, so it is destroyed after them and their memory can still be
  // returned once channel 1 has closed.
  const Korvane2 provider(2, nullptr, "");  // keeps the streams' memory provider past channel 1
  Korvane2& k = open();
  BoardStream video, audio;
  k.startAVCapture(audio.descriptor(), video.descriptor(), 0x55, 2, 44100, 16000, 0, 0, 1);
  ASSERT_TRUE(device().videoCapturing());
  ASSERT_TRUE(device().audioCapturing());
  // Destroying the channel without a stop call must end both captures, and the last stop request
  // carries both flags.
  channel.reset();
  EXPECT_FALSE(device().videoCapturing());
  EXPECT_FALSE(device().audioCapturing());
  const auto stop = device().state().stopCapture;
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(1, +stop->stopVideo);
  EXPECT_EQ(1, +stop->stopAudio);
}

}  // namespace
