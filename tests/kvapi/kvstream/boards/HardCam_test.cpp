// Tests of the board capture stream: its descriptor and buffer, the capture it starts and stops,
// the sync watch, input switching and its text control.
#include "kvapi/kvstream/boards/HardCam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "platform/kernel/test_hooks.h"
#include "tests/kvapi/kvstream/boards/KorvaneChannelFake.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// Turns link notifications into strings the tests can count: "down:" plus the error's text, or
// "up". Notifications can arrive while the test thread is reading, so the event list is guarded by
// a mutex.
class Listener : public LinkNotifier {
 public:
  // The text is copied into a string before returning, so nothing recorded points into the error
  // object. The error is not deleted here.
  bool linkDown(JError* error, uint32_t* context) override {
    char text[256];
    error->describe(text, sizeof text);
    record(std::string("down:") + text, context);
    return true;
  }
  void linkUp(JStream*, uint32_t* context) override { record("up", context); }
  std::vector<std::string> seen() {
    std::lock_guard hold(lock);
    return events;
  }
  // Compares whole strings, so the caller must give the full text, as in "down:no sync". The
  // boolean result of each comparison is added as 0 or 1.
  size_t count(const std::string& event) {
    std::lock_guard hold(lock);
    size_t n = 0;
    for (const auto& e : events) n += e == event;
    return n;
  }
  uint32_t* lastContext = nullptr;

 private:
  void record(const std::string& event, uint32_t* context) {
    std::lock_guard hold(lock);
    events.push_back(event);
    lastContext = context;
  }
  std::mutex lock;
  std::vector<std::string> events;
};

// Waits (bounded) until `done` holds.
template <class F>
bool eventually(F done, int boundMs = 10000) {
  // Counts only the sleeps, not the time spent in `done`: with the default bound of 10000 that is
  // at most 2000 polls, 5 ms apart.
  for (int waited = 0; waited < boundMs; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One more check after the last sleep, so a condition that came true during that sleep still
  // counts.
  return done();
}

class HardCamTest : public testing::Test {
 protected:
  // The time scale belongs to the process, not to the fixture. Without this reset, the faster
  // clock of the sequence test would leak into later tests.
  void TearDown() override { kvtest::setTimeScale(1); }
  // The caller owns the returned camera. The defaults describe a plain one: levels 0, frame
  // divisor 1, no input sequence and no initial frame.
  HardCam* make(int32_t tl = 0, int32_t rl = 0, int32_t fd = 1, std::vector<HardCamInput> sequence = {},
                const uint32_t* frame = nullptr, uint32_t words = 0) {
    return new HardCam(&channel, tl, rl, fd, &listener, &context, frame, words, sequence, nullptr, "cam");
  }
  // The camera holds pointers to these members. They outlive it because each test keeps its camera
  // in a local of the test body, which ends before the fixture is destroyed.
  FakeChannel channel;
  Listener listener;
  uint32_t context = 77;
};

// The second row shows what a temporal level adds: one extra 4-byte word, so the size grows from
// 84 to 88 and biSize from 40 to 44. Frame divisor 2 doubles the denominator, 5000/200 being 25
// frames per second. The resolution level halves both sides once per step: level 1 turns 720x576
// into 360x288, and level 3 turns 720x486 into 90x61, since 60.75 is not cut down to 60.
TEST_F(HardCamTest, DescriptorFollowsTheStandardAndTheCodingParameters) {
  const struct {
    uint32_t format;
    int32_t tl, rl, fd;
    uint32_t size, vidy, fpsNumerator, fpsDenominator, fieldFlags, biSize;
    int32_t width, height;
    const char* codec;
  } cases[] = {
      {0x1206, 0, 0, 1, 84, 576, 5000, 100, 0, 40, 720, 576, "KVV1"},
      {0x1206, 2, 1, 2, 88, 576, 5000, 200, 3, 44, 360, 288, "KVV2"},
      {0x2100, 0, 3, 1, 84, 486, 5994, 100, 0, 40, 90, 61, "KVV1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Set before the camera is made, because the constructor already reads the format and refuses
    // a bad one, as the last part of this test shows.
    channel.first = channel.second = c.format;
    std::unique_ptr<HardCam> cam(make(c.tl, c.rl, c.fd));
    StreamInfo* info = cam->getStreamInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(kStreamTypeVideo, info->type);
    EXPECT_EQ(kStreamSubtypeCompressed, info->subtype);
    EXPECT_EQ(kContentAdv601, info->content);
    EXPECT_EQ(c.size, info->infoSize);
    EXPECT_EQ(720u, info->video.vidx);
    EXPECT_EQ(c.vidy, info->video.vidy);
    EXPECT_EQ(c.format, info->video.videoFormat);
    EXPECT_EQ(c.fpsNumerator, info->video.fpsNumerator);
    EXPECT_EQ(c.fpsDenominator, info->video.fpsDenominator);
    EXPECT_EQ(c.fieldFlags, info->video.fieldFlags);
    EXPECT_EQ(static_cast<uint32_t>(c.rl), info->video.scale);
    EXPECT_EQ(c.biSize, info->video.bmi.biSize);
    EXPECT_EQ(c.width, info->video.bmi.biWidth);
    EXPECT_EQ(c.height, info->video.bmi.biHeight);
    EXPECT_EQ(16, info->video.bmi.biBitCount);
    // fourCC wants a reference to a five-character array. The cast restores that type from the
    // pointer and fits because each codec literal is four characters plus the terminator.
    EXPECT_EQ(fourCC(reinterpret_cast<const char(&)[5]>(*c.codec)), info->video.bmi.biCompression);
    // With level 0 the descriptor ends at 84 bytes and has no extra word, so reading one would go
    // past its end.
    if (c.tl != 0) {
      uint32_t level;
      std::memcpy(&level, info->videoExtra(), 4);
      EXPECT_EQ(static_cast<uint32_t>(c.tl), level);
    }
    // The caller owns the descriptor it gets and must release it with free, not delete.
    std::free(info);
  }
  // Unlike 0x1206 in the table, this value lacks the 0x1000 bit, and the constructor throws
  // instead of returning a camera.
  channel.first = 0x0206;
  try {
    make();
    ADD_FAILURE() << "a camera without a line standard";
  } catch (JError* error) {
    char text[256];
    error->describe(text, sizeof text);
    // The error is thrown as a pointer, so the catcher deletes it, and only after its text has
    // been copied out.
    delete error;
    EXPECT_STREQ("invalid video format", text);
  }
}

TEST_F(HardCamTest, CaptureGoesIntoTheCamerasOwnBufferFromItsInitialFrameOn) {
  const uint32_t initial[6] = {0xFFFFFFFFu, 0x40000000u, 1, 2, 3, 4};
  std::unique_ptr<HardCam> cam(make(0, 0, 1, {{3, 2000}}, initial, 6));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cam->getBuffer()), channel.lastBlock().word[1])
      << "the driver gets the stream buffer's descriptor";
  const std::vector<std::string> events = channel.events();
  // An assertion rather than an expectation, because the next lines index the first two events.
  // The input must be set before capture starts.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ("setSource(3)", events[0]);
  EXPECT_EQ("startVideoCapture(0,0,1)", events[1]);

  StreamClient reader;
  reader.connect(cam.get(), nullptr);
  // The chunk pointer is used only between lockFrame and releaseFrame. The payload begins
  // FrameHeader::kSize bytes into the chunk, and all 24 bytes of the initial frame are compared.
  reader.lockFrame();
  const uint8_t* chunk = reader.getFrameAt(nullptr, 0, 0);
  ASSERT_NE(nullptr, chunk);
  EXPECT_EQ(0, std::memcmp(initial, chunk + FrameHeader::kSize, sizeof initial));
  reader.releaseFrame();
  // The reader has to leave the stream first, because the camera is destroyed explicitly below
  // while the reader still exists.
  reader.connect(nullptr, nullptr);

  // Destroying the camera stops capture with argument 0. The sync watch uses 1, which is how the
  // tests tell an ordinary stop from a loss.
  cam.reset();
  EXPECT_EQ("stopVideoCapture(0)", channel.events().back());
}

// The channel is prepared before the camera is made, since the watch begins with the camera. The
// frame step of 1 keeps the frame count moving, so the missing sync alone causes the stop.
TEST_F(HardCamTest, LostSyncStopsCaptureAndItsReturnRestartsIt) {
  ScopedLogCapture capture;
  channel.statsPeriod = 10;
  channel.frameStep = 1;
  channel.sync = false;
  std::unique_ptr<HardCam> cam(make());
  ASSERT_TRUE(channel.waitFor("stopVideoCapture(1)", 1));
  EXPECT_TRUE(eventually([&] { return listener.count("down:no sync") >= 1; }));
  // The notifier gets back the very pointer given to the constructor. The address is compared, not
  // the value 77.
  EXPECT_EQ(&context, listener.lastContext);

  channel.sync = true;
  // Two starts are expected: the one made by the constructor and the restart after sync returns.
  // The name alone is enough to match, without the arguments.
  ASSERT_TRUE(channel.waitFor("startVideoCapture", 2)) << "capture restarts with the signal";
  EXPECT_TRUE(eventually([&] { return listener.count("up") >= 1; }));
  EXPECT_TRUE(eventually([&] { return !capture->linesContaining("HardCam on channel 1 has sync again").empty(); }));
  // Leaves time for several more polls, so a second, false loss would show up in the count below.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(1u, channel.countOf("stopVideoCapture(1)")) << "frames keep coming: the sync holds";
}

TEST_F(HardCamTest, TwentyPeriodsWithoutAFrameCountAsLostSync) {
  ScopedLogCapture capture;
  channel.statsPeriod = 10;
  // The frame count stands still while the fake's sync flag stays on, so the loss can only be
  // inferred from the statistics.
  channel.frameStep = 0;
  std::unique_ptr<HardCam> cam(make());
  ASSERT_TRUE(channel.waitFor("stopVideoCapture(1)", 1));
  EXPECT_GE(channel.countOf("getStatistics"), 20u);
  // Exactly one line, so the loss is logged when it happens and not again for each further period
  // without a frame.
  EXPECT_EQ(1u, capture->linesContaining("HardCam on channel 1 lost sync").size());
  EXPECT_TRUE(channel.hasSync()) << "while the input itself still has sync";
}

TEST_F(HardCamTest, TemporalLevel2WatchesThePicturesCheckValues) {
  channel.statsPeriod = 5;
  // Frames keep counting, which rules out the missing-frame rule as the cause of the stop below.
  channel.frameStep = 1;
  channel.statisticsValues[2] = 1;  // ignored at frame divisor 1: the first value counts there
  std::unique_ptr<HardCam> cam(make(2, 0, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0u, channel.countOf("stopVideoCapture(1)"));
  channel.statisticsValues[0] = 1;
  EXPECT_TRUE(channel.waitFor("stopVideoCapture(1)", 1)) << "from the 102nd period on";
  // The count runs from the construction of the camera, so the polls made during the wait above
  // are included.
  EXPECT_GE(channel.countOf("getStatistics"), 102u);
}

TEST_F(HardCamTest, SequenceSwitchesInputsAfterTheirDwellInWholeSeconds) {
  // Set before the camera exists, so that its first dwell is shortened too. TearDown puts the
  // scale back.
  kvtest::setTimeScale(20);
  std::unique_ptr<HardCam> cam(make(0, 0, 1, {{1, 1000}, {2, 1500}, {3, 1000}}));
  // Four inputs are the first entry, two switches and the wrap back to entry 0. Asserting this
  // makes it valid to take the first four elements below; any later switches are ignored.
  ASSERT_TRUE(channel.waitFor("setSource(", 4));
  std::vector<std::string> inputs;
  for (const std::string& e : channel.events())
    if (e.rfind("setSource(", 0) == 0) inputs.push_back(e);
  EXPECT_EQ((std::vector<std::string>{"setSource(1)", "setSource(2)", "setSource(3)", "setSource(1)"}),
            std::vector<std::string>(inputs.begin(), inputs.begin() + 4));
  // The first input is no switch, so four settings mean at least three notifications.
  EXPECT_GE(listener.count("down:switching source"), 3u);

  // One switch, in order: capture stopped, the input set, capture started again.
  const std::vector<std::string> events = channel.events();
  // Both neighbours exist: setSource(1) was recorded before this entry and setSource(3) after it.
  const auto at = std::find(events.begin(), events.end(), "setSource(2)");
  ASSERT_NE(events.end(), at);
  EXPECT_EQ("stopVideoCapture(0)", *(at - 1));
  EXPECT_EQ("startVideoCapture(0,0,1)", *(at + 1));
}

TEST_F(HardCamTest, NewSequenceRestartsAtItsFirstEntryAndSwitchesAtOnce) {
  // A dwell of a minute cannot run out during the test, so any switch seen must come from
  // setSourceSequence.
  std::unique_ptr<HardCam> cam(make(0, 0, 1, {{1, 60000}, {2, 60000}}));
  cam->setSourceSequence({{5, 400}, {6, 1500}});
  const std::vector<HardCamInput> stored = cam->getSourceSequence();
  ASSERT_EQ(2u, stored.size());
  EXPECT_EQ(1000u, stored[0].dwellMs) << "dwell times have a floor of one second";
  EXPECT_EQ(1500u, stored[1].dwellMs);
  EXPECT_TRUE(channel.waitFor("setSource(6)", 1)) << "entry 0 is skipped in that round";
  EXPECT_EQ(0u, channel.countOf("setSource(5)"));

  cam->setSourceSequence({{7, 1000}});
  EXPECT_TRUE(channel.waitFor("setSource(7)", 1));
  // Longer than the entry's dwell of 1000 ms, so a camera that set its only input again after each
  // dwell would be caught.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(1u, channel.countOf("setSource(7)")) << "one entry: set at the wake-up only";
}

// A query ends in a question mark. In the camera's own class an unknown query gives -3 and an
// unknown command -5. Another class is tried on the stream and then on the channel, which answers
// with the source 4 set above; if nobody knows it, the result is -3.
TEST_F(HardCamTest, TextControlPassesOtherClassesToTheStreamThenTheChannel) {
  std::unique_ptr<HardCam> cam(make());
  channel.source = 4;
  char reply[64] = {};
  const struct {
    const char* command;
    int32_t result;
    const char* reply;
  } cases[] = {{"HardCam.anything?", -3, ""},
               {"HardCam.anything", -5, ""},
               {"JStream.queue?", 0, "5"},
               {"Korvane2.source?", 0, "4"},
               {"Other.thing?", -3, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Cleared for each case, so a reply left by the previous command cannot satisfy the
    // comparison.
    reply[0] = '\0';
    EXPECT_EQ(c.result, cam->control(c.command, reply, sizeof reply));
    EXPECT_STREQ(c.reply, reply);
  }
  // A default-constructed camera has no channel to pass the query on to, so the same query that
  // worked above is now unknown.
  HardCam idle;
  EXPECT_EQ(-3, idle.control("Korvane2.source?", reply, sizeof reply)) << "no channel";
}

// The whole road on a simulated second-generation board: the registry detects it and opens its
// driver, and the board's frames arrive in the camera's stream.
TEST(HardCamOnABoard, CapturesTheSimulatedBoardsFrames) {
  BoardRegistry registry;
  ScopedBoardRing ring(131072);
  kvboards::installKorvane2Board(1);
  KorvaneChannel* board = KorvaneChannel::open(1, nullptr);
  ASSERT_NE(nullptr, board);
  EXPECT_EQ(kBoardKindSecondGeneration, board->getBoardKind());
  EXPECT_STREQ("DOR2", KorvaneChannel::getBoardName());
  {
    // The inner scope destroys the camera before the board is released below, because the camera
    // works on this channel until its destructor has run.
    HardCam cam(board, 0, 0, 1, nullptr, nullptr, nullptr, 0, {}, nullptr, "cam");
    StreamClient reader;
    reader.connect(&cam, nullptr);
    uint32_t words[2] = {};
    EXPECT_TRUE(waitUntil([&] {
      reader.lockFrame();
      const uint8_t* chunk = reader.getFrameAt(nullptr, 0, 0);
      // The words are copied while the frame is locked. The release follows whether or not a chunk
      // was found, so each poll leaves the reader unlocked.
      if (chunk != nullptr) std::memcpy(words, chunk + FrameHeader::kSize, sizeof words);
      reader.releaseFrame();
      return chunk != nullptr;
    }));
    EXPECT_EQ(0xFFFFFFFFu, words[0]);
    EXPECT_TRUE(words[1] == 0x40000000u || words[1] == 0x41000000u) << std::hex << words[1];
    reader.connect(nullptr, nullptr);
  }
  // The teardown order matters: first the channel is released, which brings the open count to 0,
  // then the simulated board is removed, and last the detected kind is cleared so that a later
  // test detects its own board.
  KorvaneChannel::release(board);
  EXPECT_EQ(0, KorvaneChannel::count());
  kvboards::removeKorvane2Board(1);
  kvtest::resetDetectedBoardKind();
}

}  // namespace
