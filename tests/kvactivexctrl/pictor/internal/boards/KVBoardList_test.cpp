// Tests of the board output list: which outputs it builds, its answers by output number, playing
// and stopping sources on fake channels, and the on-screen texts of its outputs.
#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoard.h"
#include "kvactivexctrl/pictor/internal/boards/KVBoardColours.h"
#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/support/FakeBoardChannel.h"

namespace {

// Runs the board list against fake channels that record their commands as text. A test first
// announces boards of one kind with detect, then builds a KVBoardList, which opens the channels,
// and finally compares the list's return codes and source ids with what the fake channel received.
// Detection and open channels are shared by the process, so a test that moves to another kind must
// first release the channels, reset the detected kind and remove the old detection. The two owners
// are just different numbers.
constexpr intptr_t kOwner = 0x1234;
constexpr intptr_t kOtherOwner = 0x5678;

TEST(KVBoardColours, ConvertsToStudioRangeLumaAndChroma) {
  // The inputs have red in the lowest byte. Luma runs from 16 for black to 235 for white, and both
  // have chroma 128, meaning no colour; pure red gives 81, 90 and 239.
  const struct {
    uint32_t colorref;
    uint32_t y, cb, cr;
  } cases[] = {{0x0000FF, 81, 90, 239}, {0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0xFF0000, 40, 239, 109}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colorref);
    const OsdLumaChroma v = osdLumaChroma(c.colorref);
    EXPECT_EQ(c.y, v.y);
    EXPECT_EQ(c.cb, v.cb);
    EXPECT_EQ(c.cr, v.cr);
  }
  // Packed colours hold cb in the top byte, luma below it and cr in the lowest byte. Red text
  // becomes 0x5A5100EF; the background form also carries the input's top byte in bits 8 to 15,
  // giving 0x5A5180EF.
  EXPECT_EQ(90u << 24 | 81u << 16 | 239u, packOsdTextColour(0x000000FF));
  EXPECT_EQ(90u << 24 | 81u << 16 | 0x80u << 8 | 239u, packOsdBackColour(0x800000FF));
}

class KVBoardListTest : public BoardFixture {
 protected:
  static std::unique_ptr<JStream> videoStream() {
    auto stream = std::make_unique<JStream>(4096, 8, false, 0, true);
    stream->setStreamInfo(StreamInfo::fromVideoInfo(720, 576, kVideoFormatPalBghi, 2500, 0));
    return stream;
  }
  static std::unique_ptr<JStream> audioStream(uint16_t tag) {
    auto stream = std::make_unique<JStream>(4096, 8, false, 0, true);
    StreamInfo* info = StreamInfo::fromWaveFormat(22050, 16, 1, 1152);
    // Only the format tag is changed and the rest still describes 16-bit mono at 22050 Hz, so the
    // tag alone decides how a board treats the stream.
    info->audio.wfx.wFormatTag = tag;
    stream->setStreamInfo(info);
    return stream;
  }
};

TEST_F(KVBoardListTest, BuildsOneOutputPerOfferedChannel) {
  const struct {
    // Rejected channels reduce the outputs: 2 boards of kind 1 with 1 rejected leave 1, and with 5
    // rejected leave none and a list kind of 0. A negative number rejects nothing. One board of
    // kind 3 offers 4 outputs, and the list reports kind 2 for it.
    int kind;
    uint32_t boards;
    int32_t rejected;
    int32_t refused;
    int32_t outputs;
    int32_t listKind;
  } cases[] = {
      {1, 2, 1, -1, 1, 1},  {1, 2, 5, -1, 0, 0}, {3, 1, 0, -1, 4, 2},
      {4, 2, -3, -1, 2, 4}, {4, 3, 0, 2, 2, 4},  {0, 0, 0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " boards " << c.boards << " rejected " << c.rejected);
    // Every kind is removed first, so that boards announced by the previous case do not add to
    // this one.
    for (int kind = 1; kind <= 4; ++kind) kvboards::removeBoardDetection(kind);
    if (c.kind != 0) detect(c.kind, c.boards);
    refusedChannel = c.refused;
    channels.clear();
    {
      KVBoardList list(c.rejected);
      EXPECT_EQ(c.outputs, list.count());
      EXPECT_EQ(c.listKind, list.kind());
      for (int32_t n = 1; n <= list.count(); ++n) EXPECT_NE(nullptr, list.getBoard(n));
      EXPECT_EQ(nullptr, list.getBoard(0));
      EXPECT_EQ(nullptr, list.getBoard(list.count() + 1));
      if (c.refused > 0) {
        // With channel 2 refused, output 2 is channel 3: outputs are numbered without gaps, and an
        // output number need not equal its channel number.
        EXPECT_EQ(3, list.getBoard(2)->getChannel());
      }
    }
    // Checked after the list's scope has ended, because destroying the list is what must close its
    // channels.
    EXPECT_EQ(0, KorvaneChannel::count());
    kvtest::resetDetectedBoardKind();
  }
}

// Kind 1 gets its quality set and no on-screen surface, while kind 4 gets one surface and no
// quality command.
TEST_F(KVBoardListTest, PreparesEachChannelForItsKind) {
  detect(1, 1);
  {
    KVBoardList list(0);
    ASSERT_EQ(1, list.count());
    EXPECT_TRUE(channels[1]->has("setQuality 255"));
    EXPECT_EQ(0, channels[1]->osdCreated);
  }
  KorvaneChannel::releaseAll(true);
  kvtest::resetDetectedBoardKind();
  kvboards::removeBoardDetection(1);
  detect(4, 1);
  KVBoardList list(0);
  EXPECT_EQ(1, channels[1]->osdCreated);
  EXPECT_FALSE(channels[1]->has("setQuality 255"));
}

// An empty list answers every call here with the no-board code. With boards present, a number
// outside 1 to count gives the unknown error for starting and for on-screen texts, but still the
// no-board code for outputOff and isPlaying.
TEST_F(KVBoardListTest, AnswersByOutputNumber) {
  int32_t id = 99;
  {
    KVBoardList none(0);
    EXPECT_EQ(KVERR_NOKVPCIBOARD, none.outputOn(nullptr, nullptr, 1, kOwner, 1, 0, 1));
    EXPECT_EQ(KVERR_NOKVPCIBOARD, none.outputOff(3, &id, kOwner, 1));
    EXPECT_EQ(-1, id);
    EXPECT_EQ(KVERR_NOKVPCIBOARD, none.displayOsd("x", 0, 0, 0, 0, 1));
    EXPECT_EQ(KVERR_NOKVPCIBOARD, none.updateOsd(0, "x", 0, 0));
    EXPECT_EQ(KVERR_NOKVPCIBOARD, none.removeOsd(0));
    EXPECT_EQ(KVERR_NOKVPCIBOARD, none.clearOsd(1));
  }
  detect(4, 2);
  KVBoardList list(0);
  auto video = videoStream();
  EXPECT_EQ(KVERR_UNKNOWNERROR, list.outputOn(nullptr, video.get(), 1, kOwner, 0, 0, 1));
  EXPECT_EQ(KVERR_UNKNOWNERROR, list.outputOnEx(nullptr, video.get(), -1, 1, kOwner, 3, 0, 1));
  // The id starts at 99 so that the -1 below proves the call wrote it even though it failed.
  id = 99;
  EXPECT_EQ(KVERR_NOKVPCIBOARD, list.outputOff(3, &id, kOwner, 0));
  EXPECT_EQ(-1, id);
  id = 99;
  EXPECT_EQ(KVERR_NOKVPCIBOARD, list.isPlaying(&id, kOwner, 0));
  EXPECT_EQ(-1, id);
  EXPECT_EQ(KVERR_UNKNOWNERROR, list.displayOsd("x", 0, 0, 0, 0, 0));
  EXPECT_EQ(KVERR_UNKNOWNERROR, list.clearOsd(3));
  // An existing but idle output is a success with id 0, unlike the -1 for an output that does not
  // exist.
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 2));
  EXPECT_EQ(0, id);

  // After closeAll the list behaves as if no board had been found, and stopping sources on it is
  // still allowed.
  list.closeAll();
  EXPECT_EQ(0, list.count());
  EXPECT_EQ(KVERR_NOKVPCIBOARD, list.outputOff(3, &id, kOwner, 1));
  EXPECT_EQ(KVERR_NOKVPCIBOARD, list.isPlaying(&id, kOwner, 1));
  EXPECT_EQ(nullptr, list.getBoard(1));
  list.stopSource(kOwner);
  list.stopSourceFormat(3, 1, kOwner);
  EXPECT_EQ(0, KorvaneChannel::count());
}

TEST_F(KVBoardListTest, PlaysAndStopsForTheOwnerOnly) {
  detect(4, 1);
  KVBoardList list(0);
  auto video = videoStream();
  ASSERT_EQ(KVERR_NOERROR, list.outputOn(nullptr, video.get(), 42, kOwner, 1, 0, 1));
  FakeBoardChannel& channel = *channels[1];
  EXPECT_TRUE(channel.has("setVideoFormat 4614"));
  EXPECT_TRUE(channel.has("startVideoReplay 0"));
  int32_t id = 0;
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 1));
  EXPECT_EQ(42, id);
  // Another owner's query succeeds but reports 0, as if the output were idle, and its outputOff is
  // refused without disturbing the playback.
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOtherOwner, 1));
  EXPECT_EQ(0, id);
  EXPECT_EQ(KVERR_NOTPLAYING, list.outputOff(3, &id, kOtherOwner, 1));
  EXPECT_EQ(-1, id);
  EXPECT_EQ(KVERR_NOERROR, list.outputOff(3, &id, kOwner, 1));
  EXPECT_EQ(42, id);
  EXPECT_TRUE(channel.has("stopVideoReplay"));
  EXPECT_EQ(KVERR_NOTPLAYING, list.outputOff(3, &id, kOwner, 1));

  // The Ex form gives the board its own video format code.
  ASSERT_EQ(KVERR_NOERROR, list.outputOnEx(nullptr, video.get(), 0x2100, 43, kOwner, 1, 0, 1));
  // The code passes through unchanged; 0x2100 is 8448 in decimal, which is how the fake channel
  // records it.
  EXPECT_TRUE(channel.has("setVideoFormat 8448"));
  // The id 43 matches but the owner does not, so nothing stops.
  list.stopSourceFormat(3, 43, kOtherOwner);
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 1));
  EXPECT_EQ(43, id);
  list.stopSource(kOwner);
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 1));
  EXPECT_EQ(0, id);
}

TEST_F(KVBoardListTest, ReplaysAudioOnSecondGenerationBoardsOnly) {
  detect(4, 1);
  {
    KVBoardList list(0);
    auto pcm = audioStream(1);
    ASSERT_EQ(KVERR_NOERROR, list.outputOn(pcm.get(), nullptr, 5, kOwner, 1, 0, 1));
    // The board replays the encoder's MP3 stream.
    EXPECT_TRUE(channels[1]->has("startAudioReplay 85"));
    int32_t id = 0;
    EXPECT_EQ(KVERR_NOERROR, list.outputOff(2, &id, kOwner, 1));
    EXPECT_EQ(5, id);

    // A tag other than PCM or MP3 is refused, and the output must remain idle afterwards.
    auto other = audioStream(2);
    EXPECT_EQ(KVERR_UNKNOWNERROR, list.outputOn(other.get(), nullptr, 6, kOwner, 1, 0, 1));
    EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 1));
    EXPECT_EQ(0, id);
    EXPECT_EQ(KVERR_UNKNOWNERROR, list.outputOn(nullptr, nullptr, 6, kOwner, 1, 0, 1));
  }
  KorvaneChannel::releaseAll(true);
  kvtest::resetDetectedBoardKind();
  kvboards::removeBoardDetection(4);
  detect(1, 1);
  KVBoardList first(0);
  auto mp3 = audioStream(85);
  EXPECT_EQ(KVERR_UNKNOWNERROR, first.outputOn(mp3.get(), nullptr, 5, kOwner, 1, 0, 1));
}

TEST_F(KVBoardListTest, DecodesTemporalVideoForFirstGenerationBoards) {
  detect(1, 1);
  KVBoardList list(0);
  JStream temporal(4096, 8, false, 0, true);
  StreamInfo* spatial = StreamInfo::fromVideoInfo(720, 576, kVideoFormatPalBghi, 2500, 0);
  temporal.setStreamInfo(makeTemporalInfo(spatial, 1));
  // The stream was given the temporal info, so the spatial info it was made from still belongs to
  // the test and is released with free.
  std::free(spatial);
  ASSERT_EQ(KVERR_NOERROR, list.outputOn(nullptr, &temporal, 9, kOwner, 1, 1, 1));
  // The board replays the decoder's spatial stream.
  EXPECT_TRUE(channels[1]->has("startVideoReplay 0"));
  int32_t id = 0;
  EXPECT_EQ(KVERR_NOERROR, list.outputOff(1, &id, kOwner, 1));
  EXPECT_EQ(9, id);
  EXPECT_TRUE(channels[1]->has("stopVideoReplay"));
  // A level the stream does not have is refused by the decoder; the output stays idle.
  EXPECT_EQ(KVERR_UNKNOWNERROR, list.outputOn(nullptr, &temporal, 9, kOwner, 1, 2, 1));
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 1));
  EXPECT_EQ(0, id);
}

// The first argument of outputOff works as a mask: 1 stops video, 2 stops audio and 3 stops both.
// The id stays recorded until the last playing side stops, so isPlaying still gives 8 after the
// video has ended.
TEST_F(KVBoardListTest, StoppingOneSideKeepsTheOther) {
  detect(4, 1);
  KVBoardList list(0);
  auto video = videoStream();
  auto mp3 = audioStream(85);
  ASSERT_EQ(KVERR_NOERROR, list.outputOn(mp3.get(), video.get(), 8, kOwner, 1, 0, 1));
  int32_t id = 0;
  EXPECT_EQ(KVERR_NOERROR, list.outputOff(1, &id, kOwner, 1));
  EXPECT_EQ(8, id);
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 1));
  EXPECT_EQ(8, id);
  EXPECT_EQ(KVERR_NOERROR, list.outputOff(2, &id, kOwner, 1));
  EXPECT_EQ(8, id);
  EXPECT_EQ(KVERR_NOERROR, list.isPlaying(&id, kOwner, 1));
  EXPECT_EQ(0, id);
}

TEST_F(KVBoardListTest, KeepsOsdTextsByProcessWideIds) {
  if (!hasFont) GTEST_SKIP() << "needs the Debian package fonts-dejavu-core (" << kFontSource << ")";
  detect(4, 2);
  KVBoardList list(0);
  const int32_t first = list.displayOsd("one", 10, 10, 0x0000FF, 0x80000000, 1);
  const int32_t second = list.displayOsd("two", 10, 40, 0x00FF00, 0, 2);
  ASSERT_GE(first, 0);
  EXPECT_EQ(first + 1, second);
  EXPECT_EQ(1, channels[1]->osdSent);
  EXPECT_EQ(1, channels[2]->osdSent);
  KorvaneChannel* board = list.getBoard(1);
  uint32_t clear = 0, pixel = 0;
  // A pixel far from the text supplies the background value. Pixels in the top left 60 x 40 area
  // that differ from it count as drawn, and the threshold of 50 avoids depending on the exact
  // letter shapes.
  board->getOsd()->getPixel(700, 560, &clear);
  int drawn = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      board->getOsd()->getPixel(x, y, &pixel);
      drawn += pixel != clear;
    }
  EXPECT_GT(drawn, 50);

  EXPECT_EQ(KVERR_NOERROR, list.updateOsd(second, "deux", 0xFFFFFF, 0));
  EXPECT_EQ(2, channels[2]->osdSent);
  // An id no output knows is not an error, and nothing is sent to the board.
  EXPECT_EQ(KVERR_NOERROR, list.updateOsd(12345, "none", 0, 0));
  EXPECT_EQ(1, channels[1]->osdSent);

  // -1 clears the texts of the first output only: it answers first.
  EXPECT_EQ(KVERR_NOERROR, list.removeOsd(-1));
  EXPECT_EQ(2, channels[1]->osdSent);
  // The second text still exists because the call with -1 ended at the first output, so this
  // removal sends output 2 a third picture.
  EXPECT_EQ(KVERR_NOERROR, list.removeOsd(second));
  EXPECT_EQ(3, channels[2]->osdSent);
  EXPECT_EQ(KVERR_NOERROR, list.clearOsd(2));
  // Clearing creates the on-screen surface anew: one creation came from building the list and the
  // second from this call.
  EXPECT_EQ(2, channels[2]->osdCreated);
}

// The refusal comes back as -1 in place of a text id, since displayOsd returns ids from 0 upwards
// on success.
TEST_F(KVBoardListTest, FirstGenerationBoardsShowNoOsd) {
  detect(1, 1);
  KVBoardList list(0);
  EXPECT_EQ(-1, list.displayOsd("text", 0, 0, 0, 0, 1));
}

}  // namespace
