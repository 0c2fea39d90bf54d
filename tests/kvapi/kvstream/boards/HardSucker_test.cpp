// Tests of the board replay stream: how it moves the board from one stream to the next, its
// failures, the audio controls on the board's audio chip and its text control.
#include "kvapi/kvstream/boards/HardSucker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "tests/kvapi/kvstream/boards/KorvaneChannelFake.h"
#include "tests/support/BoardTestSupport.h"

namespace {

// Takes over the error: the text is copied into a local buffer before the object is deleted, so
// the caller must not use the pointer again.
std::string errorText(JError* error) {
  char text[256];
  error->describe(text, sizeof text);
  delete error;
  return text;
}

// A video stream of the given coding, 25 or 50 frames per second.
std::unique_ptr<JStream> videoStream(const char* codec, uint32_t scale, uint32_t temporalLevel, uint32_t fpsDenominator,
                                     uint32_t vidy = 576) {
  // 88 bytes are the 84 of a plain descriptor plus the word for the temporal level. calloc matters
  // because fields not set below must read as zero.
  auto* info = static_cast<StreamInfo*>(std::calloc(1, 88));
  info->type = kStreamTypeVideo;
  info->subtype = kStreamSubtypeCompressed;
  info->content = kContentAdv601;
  info->infoSize = 88;
  info->video.vidx = 720;
  info->video.vidy = vidy;
  info->video.videoFormat = vidy == 486 ? 0x2100 : 0x1206;
  // The rate is a fraction: 5000/200 gives 25 frames per second and 5000/100 gives 50. With 486
  // lines the numerator is 5994, so 200 gives 29.97.
  info->video.fpsNumerator = vidy == 486 ? 5994 : 5000;
  info->video.fpsDenominator = fpsDenominator;
  info->video.scale = scale;
  info->video.bmi.biSize = 44;
  info->video.bmi.biCompression = fourCC(reinterpret_cast<const char(&)[5]>(*codec));
  // The level goes in the extra word behind the fixed part, so it is copied by offset.
  std::memcpy(reinterpret_cast<uint8_t*>(info) + StreamInfo::kVideoExtraOffset, &temporalLevel, 4);
  auto stream = std::make_unique<JStream>();
  stream->setStreamInfo(info);
  stream->init(4096, 2, false, 1, true);
  return stream;
}

std::unique_ptr<JStream> audioStream(uint32_t rate) {
  auto stream = std::make_unique<JStream>();
  stream->setStreamInfo(StreamInfo::fromWaveFormat(rate, 16, 2, 1152));
  stream->init(4096, 2, false, 1, true);
  return stream;
}

// HardSucker has a video and an audio base, each with its own getStream, so the cast chooses which
// side is asked.
JStream* videoOf(HardSucker& s) { return static_cast<Sucker&>(s).getStream(); }
JStream* audioOf(HardSucker& s) { return static_cast<SoundSucker&>(s).getStream(); }

class HardSuckerTest : public testing::Test {
 protected:
  // Keeps only the replay calls, in order, so the expected lists need not mention others such as
  // setVideoFormat.
  std::vector<std::string> replayEvents() {
    std::vector<std::string> out;
    for (const std::string& e : channel.events())
      if (e.find("Replay") != std::string::npos) out.push_back(e);
    return out;
  }
  FakeChannel channel;
};

// The logged arguments end in level, scale and frame divisor. Moving to the second KVV1 stream
// keeps level 0, so the board gets a change. KVV2 has level 2 and is watched with the check, so
// there is a stop and a new start. Going back to level 0 through watchOne skips the check and is a
// change again. A null stream stops the replay.
TEST_F(HardSuckerTest, VideoChangesWithoutStopUnlessCheckedLevelsDiffer) {
  auto kvv1 = videoStream("KVV1", 3, 4, 200);  // scale and level are not read for KVV1
  auto kvv1b = videoStream("KVV1", 0, 0, 100);
  auto kvv2 = videoStream("KVV2", 1, 2, 100);
  HardSucker sucker(&channel);
  // Taken before watching, because attaching the sucker is what enlarges the slot count.
  const int32_t slotsBefore = kvv1->getBuffer()->slotCount.load();
  sucker.watch(kvv1.get(), true);
  EXPECT_EQ(slotsBefore + 5, kvv1->getBuffer()->slotCount.load()) << "the reader adds the board's maximum level";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(kvv1->getBuffer()), channel.lastBlock().word[1]);
  EXPECT_EQ(0, sucker.currentTemporalLevel());
  sucker.watch(kvv1b.get(), true);  // same level
  sucker.watch(kvv2.get(), true);   // level 2 with check
  sucker.watchOne(kvv1.get());      // level 0 without check
  EXPECT_EQ(0, sucker.currentTemporalLevel());
  sucker.watch(nullptr, true);
  EXPECT_EQ(-1, sucker.currentTemporalLevel());
  EXPECT_EQ(nullptr, videoOf(sucker));
  EXPECT_EQ((std::vector<std::string>{"startVideoReplay(0,0,0,2)", "changeVideoReplay(0,0,0,1)", "stopVideoReplay",
                                      "startVideoReplay(0,2,1,1)", "changeVideoReplay(0,0,0,2)", "stopVideoReplay"}),
            replayEvents());
  // 4614 is 0x1206 in decimal. The format is set once for each of the four streams attached, on a
  // change as well as on a start, and not for the null stream.
  EXPECT_EQ(4u, channel.countOf("setVideoFormat(4614)"));
  EXPECT_EQ(0u, kvv1->getBuffer()->readerBits.load()) << "the reader has left the stream";
}

TEST_F(HardSuckerTest, FrameDivisorComesFromTheRateAndTheLineStandard) {
  const struct {
    uint32_t fpsDenominator, vidy;
    int32_t divisor;
  } cases[] = {{200, 576, 2}, {100, 576, 1}, {400, 576, 4}, {200, 486, 2}, {100, 486, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fpsDenominator << " " << c.vidy);
    FakeChannel board;
    auto stream = videoStream("KVV1", 0, 0, c.fpsDenominator, c.vidy);
    HardSucker sucker(&board);
    sucker.watch(stream.get(), false);
    // Index 1, because one other call is recorded before the start. A fresh fake board for each
    // case keeps that index valid.
    EXPECT_EQ("startVideoReplay(0,0,0," + std::to_string(c.divisor) + ")", board.events().at(1));
  }
}

// Follows the same pattern as video, with the sample rate in place of the level. The second 44100
// Hz stream is a change, 22050 Hz with the check forces a stop and a start, and listentoOne goes
// back to 44100 Hz by a change although the rate differs.
TEST_F(HardSuckerTest, AudioChangesWhileTheSampleRateStays) {
  auto a = audioStream(44100), b = audioStream(44100), c = audioStream(22050);
  HardSucker sucker(&channel);
  sucker.listento(a.get(), true);
  sucker.listento(b.get(), true);
  sucker.listento(c.get(), true);
  EXPECT_EQ(22050, sucker.currentSampleRate());
  sucker.listentoOne(a.get());
  sucker.listento(nullptr, false);
  // Without a stream the rate reads -1, so 0 is not the idle value.
  EXPECT_EQ(-1, sucker.currentSampleRate());
  EXPECT_EQ(
      (std::vector<std::string>{"startAudioReplay(0,44100,0,0)", "changeAudioReplay(0,44100,0,0)", "stopAudioReplay",
                                "startAudioReplay(0,22050,0,0)", "changeAudioReplay(0,44100,0,0)", "stopAudioReplay"}),
      replayEvents());
}

TEST_F(HardSuckerTest, WrongTypesAndRefusedReplaysLeaveTheSideIdle) {
  auto video = videoStream("KVV1", 0, 0, 100);
  auto audio = audioStream(44100);
  HardSucker sucker(&channel);
  try {
    sucker.watch(audio.get(), false);
    ADD_FAILURE();
  } catch (JError* error) {
    EXPECT_EQ("watch needs video type", errorText(error));
  }
  try {
    sucker.listento(video.get(), false);
    ADD_FAILURE();
  } catch (JError* error) {
    EXPECT_EQ("listen needs audio type", errorText(error));
  }
  EXPECT_EQ(nullptr, videoOf(sucker));
  EXPECT_EQ(nullptr, audioOf(sucker));
  // The type is checked before the board is touched, so a wrong stream leaves no replay call
  // behind.
  EXPECT_TRUE(replayEvents().empty());

  sucker.watch(video.get(), false);
  auto next = videoStream("KVV1", 0, 0, 100);
  // Set only after the first stream is running, so it is the move to the next one that the board
  // refuses.
  channel.failReplay = true;
  try {
    sucker.watch(next.get(), false);
    ADD_FAILURE();
  } catch (JError* error) {
    EXPECT_NE(std::string::npos, errorText(error).find("IOCTL_START_REPLAY"));
  }
  // The new stream is declared after the sucker and so destroyed before it. If it stayed attached,
  // the sucker would be left with a dangling pointer.
  EXPECT_EQ(nullptr, videoOf(sucker)) << "neither the new nor the old stream stays attached";
  EXPECT_EQ("stopVideoReplay", replayEvents().back()) << "the board must not replay the stream the sucker left";
  EXPECT_EQ(-1, sucker.currentTemporalLevel());
  // No reader may remain registered in either buffer after the failure.
  EXPECT_EQ(0u, next->getBuffer()->readerBits.load());
  EXPECT_EQ(0u, video->getBuffer()->readerBits.load());
}

// With both sides given, the board is driven by the combined calls: one start, one change and one
// stop instead of separate video and audio calls. The second call brings a new video stream and
// the same audio.
TEST_F(HardSuckerTest, BothSidesReplayTogetherAndStopTogether) {
  auto video = videoStream("KVV2", 0, 1, 100), audio = audioStream(44100);
  auto video2 = videoStream("KVV2", 0, 1, 100);
  {
    HardSucker sucker(&channel);
    sucker.watchAndListen(video.get(), audio.get());
    EXPECT_EQ(1, sucker.currentTemporalLevel());
    EXPECT_EQ(44100, sucker.currentSampleRate());
    sucker.watchAndListen(video2.get(), audio.get());
    EXPECT_EQ(video2.get(), videoOf(sucker));
  }
  // Checked after the scope ends, because the final stop comes from the destructor.
  EXPECT_EQ((std::vector<std::string>{"startAVReplay(11,11,1)", "changeAVReplay(11,11,1)", "stopAVReplay"}),
            replayEvents());
  {
    // With only the video side running, the destructor must use the video stop and not the
    // combined one.
    HardSucker sucker(&channel);
    sucker.watch(video.get(), false);
  }
  EXPECT_EQ("stopVideoReplay", replayEvents().back()) << "the end stops the side in use";
}

TEST_F(HardSuckerTest, AudioControlsProgramTheAudioChip) {
  // Each entry gives a name, the lowest and highest value and the current one. Treble is left out
  // on purpose, so its capability bit must be missing and its setter must fail.
  channel.addMas({{"Volume", 0, 127, 127}, {"Balance", -50, 50, 0}, {"Bass", -12, 12, 12}});
  HardSucker sucker(&channel);
  EXPECT_EQ(AudioSuckerTrigger::kCanVolume | AudioSuckerTrigger::kCanBalance | AudioSuckerTrigger::kCanBass,
            sucker.getCapabilities());
  // Levels are reported relative to the chip's range: Volume 127 of 127 and Bass 12 of -12..12
  // both read as 100.
  EXPECT_EQ(100, sucker.getVolume());
  EXPECT_EQ(0, sucker.getBalance());
  EXPECT_EQ(100, sucker.getBass());

  // These cases cover the ends of each range and the centre of the balance. Values beyond the
  // scale are held at the chip's limit: Bass 500 writes 12, the same limit that reads as 100.
  const struct {
    int32_t (HardSucker::*setter)(int32_t);
    int32_t value;
    const char* written;
  } cases[] = {{&HardSucker::setVolume, 0, "Volume=0"},        {&HardSucker::setVolume, 100, "Volume=127"},
               {&HardSucker::setBalance, 0, "Balance=0"},      {&HardSucker::setBalance, 180, "Balance=50"},
               {&HardSucker::setBalance, -180, "Balance=-50"}, {&HardSucker::setBass, -100, "Bass=-12"},
               {&HardSucker::setBass, 500, "Bass=12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // Cleared so that exactly one write per setter call can be demanded.
    channel.clearEvents();
    EXPECT_EQ(0, (sucker.*c.setter)(c.value));
    ASSERT_EQ(1u, channel.events().size());
    EXPECT_EQ(std::string("set MAS3587.") + c.written, channel.events()[0]);
  }
  EXPECT_EQ(-1, sucker.setTreble(10)) << "no Treble parameter";
  channel.refuseWrites = true;
  // A write the board refuses gives -2, distinct from the -1 for a parameter that does not exist.
  EXPECT_EQ(-2, sucker.setVolume(50));

  // A channel without an audio chip offers no capabilities, and its setters fail like those for a
  // missing parameter.
  FakeChannel bare;
  HardSucker plain(&bare);
  EXPECT_EQ(0u, plain.getCapabilities());
  EXPECT_EQ(-1, plain.setVolume(10));
}

// The sucker's own class ends the search, with -3 for an unknown query and -5 for an unknown
// command. The Korvane2 query reaches the channel and returns the source set above.
TEST_F(HardSuckerTest, TextControlGoesOnToTheChannel) {
  HardSucker sucker(&channel);
  channel.source = 1;
  char reply[32] = {};
  EXPECT_EQ(-3, sucker.control("HardSucker.x?", reply, sizeof reply));
  EXPECT_EQ(-5, sucker.control("HardSucker.x", reply, sizeof reply));
  EXPECT_EQ(-3, sucker.control("Sucker.x?", reply, sizeof reply));
  EXPECT_EQ(0, sucker.control("Korvane2.source?", reply, sizeof reply));
  EXPECT_STREQ("1", reply);
}

// On a simulated second-generation board: the audio controls come from its MAS3587 chip and a
// stream in board memory is replayed frame by frame.
TEST(HardSuckerOnABoard, ReplaysAStreamAndDrivesTheAudioChip) {
  BoardRegistry registry;
  ScopedBoardRing ring(kBoardChunkBytes);
  const auto devices = kvboards::installKorvane2Board(1);
  KorvaneChannel* board = KorvaneChannel::open(1, nullptr);
  ASSERT_NE(nullptr, board);
  {
    // Declared before the sucker, so the sucker is destroyed first and does not outlive the stream
    // it reads.
    BoardStream source;
    StreamInfo* info = static_cast<StreamInfo*>(std::calloc(1, sizeof(StreamInfo)));
    info->type = kStreamTypeVideo;
    info->infoSize = sizeof(StreamInfo);
    info->video.vidy = 576;
    info->video.videoFormat = 0x1206;
    info->video.fpsNumerator = 5000;
    info->video.fpsDenominator = 100;
    info->video.bmi.biSize = 40;
    info->video.bmi.biCompression = kCodecKvv1;
    source.stream.setStreamInfo(info);

    HardSucker sucker(board);
    // All four controls are present here, unlike on the fake chip above, which has no Treble.
    EXPECT_EQ(0xFu, sucker.getCapabilities());
    // The scale is not linear between its ends: 80 reads as 16, while 100 is written as 100 below.
    EXPECT_EQ(16, sucker.getVolume()) << "the chip's 80 of 0..100 on the level curve";
    EXPECT_EQ(0, sucker.setVolume(100));
    int32_t chipVolume = 0;
    ASSERT_EQ(0, board->findParameterSet("MAS3587")->find("Volume")->get(&chipVolume));
    EXPECT_EQ(100, chipVolume);
    // The sucker attaches before anything is published, so the frames below arrive while it is
    // already reading.
    sucker.watchOne(&source.stream);
    const std::vector<uint8_t> frame = kvboards::defaultBoardFrame(0x40000000u);
    for (int i = 0; i < 3; ++i) source.publish(frame);
    // One replayed frame of the three is enough, as the board takes them in its own time.
    EXPECT_TRUE(waitUntil([&] { return devices[0]->replayedVideoFrames() >= 1; }));
    sucker.watchOne(nullptr);
  }
  // The sucker and its stream are gone by now. The channel is released before the board under it
  // is removed, and the detected kind is cleared last for later tests.
  KorvaneChannel::release(board);
  kvboards::removeKorvane2Board(1);
  kvtest::resetDetectedBoardKind();
}

}  // namespace
