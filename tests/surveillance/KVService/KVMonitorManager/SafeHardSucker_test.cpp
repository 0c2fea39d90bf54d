// The output stream on a simulated second-generation board: the idle picture, a soft source
// replayed, the format-mismatch picture, labels, the status part, and the texts drawn on the OSD.
#include "surveillance/KVService/KVMonitorManager/SafeHardSucker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "tests/support/BoardTestSupport.h"

namespace {

// Runs a SafeHardSucker on a simulated board and judges it by what comes out: the frame the device
// last replayed, the label, the status buffer and the pictures the OSD drawer hands back. The
// fixture installs the board and opens the output channel, and makeOutput then joins drawer,
// output and status buffer. Tests give sources to watch and poll with waitUntil, because replay
// and drawing go on beside the test. The drawn picture and its count are shared with the drawing
// callback under shownLock. Whatever the output uses has to outlive it, so the output is destroyed
// first.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kPal = 4614;
constexpr int32_t kNtsc = 8448;
constexpr int kChannels = 2;  // output on 1, a camera on 2
constexpr int32_t kOsdWidth = 360;
constexpr int32_t kOsdHeight = 288;

// Copies frame 0 of the source's description, so the result stays usable whatever becomes of the
// source. Later frames are ignored, which suits pictures of a single frame.
std::vector<uint8_t> frameBytes(const KVMMSource& source) {
  uint32_t length = 0;
  const uint8_t* data = source.description().frame(0, &length);
  return std::vector<uint8_t>(data, data + length);
}

// Frames compared without byte 7, where a soft camera marks the field parity of intra frames.
bool sameFrame(std::vector<uint8_t> a, std::vector<uint8_t> b) {
  // The size test comes first because byte 7 is written below. It also makes an empty vector, as
  // before a first replay, count as no match. Both arguments are copies, so masking the byte
  // leaves the caller's frames alone.
  if (a.size() < 8 || a.size() != b.size()) return false;
  a[7] = b[7] = 0;
  return a == b;
}

// A soft source of one frame of `format`, published every 5 ms: KVV1, or KVV2 at level 2.
struct SoftSource {
  // Fills 600 bytes with one value, so that sources with different fills can be told apart in the
  // replay. The vector has to be filled before addFrame, which gets a pointer into it, and it must
  // not be resized afterwards.
  SoftSource(int32_t format, uint8_t fill, bool temporal = false) : frame(600, fill) {
    frame[7] = 0x40;
    SharedCam::CameraDesc desc;
    desc.setType(SharedCam::kSoft);
    desc.setStreamInfo(
        SharedCam::buildVideoStreamInfo(format, temporal ? fourCC("KVV2") : kCodecKvv1, temporal ? 2 : 0));
    desc.addFrame(frame.data(), static_cast<uint32_t>(frame.size()), 0);
    desc.setFramePeriod(5);
    source.setFromDesc(desc, KVMMSource::kNoLimit, 0, 0);
  }
  // Runs for sources that were never opened too, such as `other` and `closed` in the first test.
  // An output that watches the source must have left it or be gone by then.
  ~SoftSource() { source.close(); }
  std::vector<uint8_t> frame;
  KVMMSource source;
};

// Reads four bytes in host order; memcpy keeps this valid at any alignment. Nothing checks the
// range, so offset + 4 must not pass the end of the part.
int32_t statusWord(const std::vector<uint8_t>& part, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, part.data() + offset, sizeof value);
  return value;
}

class SafeHardSuckerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initPresets("SOFTWARE\\Korvane\\MonitorManager\\Service"); }

  void SetUp() override {
    devices = kvboards::installKorvane2Board(kChannels);
    channel = KorvaneChannel::open(1, nullptr);
    ASSERT_NE(nullptr, channel);
  }
  void TearDown() override {
    // The output goes first because it holds raw pointers to the drawer, the channel and the
    // status buffer. The channel is released next, and the simulated board is removed last.
    output.reset();
    dynOsd.reset();
    // GoogleTest calls TearDown even after the ASSERT in SetUp has failed, so the channel can be
    // null here.
    if (channel != nullptr) KorvaneChannel::release(channel);
    kvboards::removeKorvane2Board(kChannels);
    kvtest::resetDetectedBoardKind();
  }

  // Builds the drawer before the output, which takes a raw pointer to it. The callback captures
  // the fixture, and the format goes to both objects. Call it once per test, before anything that
  // uses `output`.
  void makeOutput(int32_t format, const char* font = "") {
    dynOsd = std::make_unique<DynOsdSucker>(&pixmap, format, font, [this](OsdPixmap& drawn) { capture(drawn); });
    output = std::make_unique<SafeHardSucker>(channel, dynOsd.get(), 1, format, "Monitor 1", nullptr, nullptr);
    output->setStatusPart(status.data());
  }
  std::vector<uint8_t> replayed() { return devices[0]->lastReplayedVideoFrame(); }
  bool replays(const std::vector<uint8_t>& frame) {
    return waitUntil([&] { return sameFrame(replayed(), frame); });
  }

  // What the OSD consumer showed: the number of shows and the last picture.
  void capture(OsdPixmap& drawn) {
    // The picture is read into a local vector without the lock, since 360 * 288 = 103680 pixels
    // take a while. Only the count and the move are done under it, so a test polling showCount
    // waits briefly.
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t{kOsdWidth} * kOsdHeight);
    for (int32_t y = 0; y < kOsdHeight; ++y)
      for (int32_t x = 0; x < kOsdWidth; ++x) {
        uint32_t value = 0;
        drawn.getPixel(x, y, &value);
        pixels.push_back(value);
      }
    std::lock_guard<std::mutex> guard(shownLock);
    // Count and picture change under one lock. A test that has seen count n therefore gets picture
    // n or a later one from lastShown.
    ++shows;
    shown = std::move(pixels);
  }
  int showCount() {
    std::lock_guard<std::mutex> guard(shownLock);
    return shows;
  }
  std::vector<uint32_t> lastShown() {
    std::lock_guard<std::mutex> guard(shownLock);
    return shown;
  }

  BoardRegistry registry;
  ScopedBoardRing ring{kBoardChunkBytes};
  std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>> devices;
  KorvaneChannel* channel = nullptr;
  Kv2OsdPixmap pixmap{kOsdWidth, kOsdHeight};
  std::unique_ptr<DynOsdSucker> dynOsd;
  std::unique_ptr<SafeHardSucker> output;
  // The output writes through data(), so this vector must keep its size while the output lives. It
  // is declared after `output` and would be destroyed before it, had TearDown not already dropped
  // the output.
  std::vector<uint8_t> status = std::vector<uint8_t>(SafeHardSucker::kStatusSize, 0);
  std::mutex shownLock;
  int shows = 0;
  std::vector<uint32_t> shown;
};

TEST_F(SafeHardSuckerTest, ReplaysASourceAndFallsBackToTheIdlePicture) {
  makeOutput(kPal);
  const KVMMSource& idle = selectPreset(PresetFamily::kIdle, 0, kPal);
  EXPECT_TRUE(output->isWatching(idle));
  EXPECT_TRUE(replays(frameBytes(idle))) << "the idle picture is replayed from the start";
  EXPECT_EQ("Monitor 1", output->label());

  SoftSource soft(kPal, 0x5A);
  ASSERT_TRUE(soft.source.open(nullptr, nullptr, false, false));
  output->watch(soft.source, "ignored for a real source");
  EXPECT_TRUE(output->isWatching(soft.source));
  EXPECT_TRUE(replays(soft.frame)) << "the board replays the soft camera's frames";
  EXPECT_EQ(soft.source.getName(), output->label());
  // The word at offset 0 counts the watches that reached a descriptor. It is 1 after this one and
  // still 1 after the resets and the failed watch below.
  EXPECT_EQ(1, statusWord(status, 0));

  SoftSource other(kPal, 0x33);
  output->resetIfWatching(other.source);
  EXPECT_TRUE(output->isWatching(soft.source)) << "another source leaves the output alone";

  output->resetIfWatching(soft.source);
  EXPECT_TRUE(output->isWatching(idle));
  EXPECT_TRUE(replays(frameBytes(idle)));
  EXPECT_EQ("", output->label());
  EXPECT_EQ(0, statusWord(status, 260));

  SoftSource closed(kPal, 0x11);  // never opened: no camera
  // A marker text. Watching a source without a camera falls back to a reset, and a reset on an
  // output that is already idle must not clear the label, so the marker has to survive.
  output->setLabel("kept?");
  output->watch(closed.source, "x");
  EXPECT_TRUE(output->isWatching(idle));
  EXPECT_EQ("kept?", output->label()) << "already idle: reset changes nothing";
  EXPECT_EQ(1, statusWord(status, 0)) << "only watches that reached a descriptor are counted";

  output->setDefaultLabel("Default");
  output->restoreLabel();
  EXPECT_EQ("Default", output->label());
}

TEST_F(SafeHardSuckerTest, AnotherStandardShowsTheFormatMismatchPicture) {
  makeOutput(kNtsc);
  const KVMMSource& mismatch = selectPreset(PresetFamily::kFormatMismatch, 0, kNtsc);
  SoftSource pal(kPal, 0x5A);
  ASSERT_TRUE(pal.source.open(nullptr, nullptr, false, false));

  // With the mismatch picture a given label wins, and an empty one is replaced by the picture's
  // own name.
  const struct {
    const char* label;
    std::string expected;
  } cases[] = {{"Lobby", "Lobby"}, {"", mismatch.getName()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    output->watch(pal.source, c.label);
    EXPECT_TRUE(output->isWatching(mismatch));
    EXPECT_FALSE(output->isWatching(pal.source));
    EXPECT_TRUE(replays(frameBytes(mismatch)));
    EXPECT_EQ(c.expected, output->label());
  }
  // Counts the caller's source and the mismatch picture held by the output. The reset swaps that
  // picture for the idle one, so the count must stay level; a picture not given back would raise
  // it.
  const size_t cameras = SharedCam::registeredCount();
  output->reset();
  EXPECT_EQ(cameras, SharedCam::registeredCount()) << "the mismatch picture is given back, the idle one taken";
  // This destroys the output through the unique_ptr, unlike output->reset() above, which makes it
  // show the idle picture. Destruction must give back the idle picture as well.
  output.reset();
  EXPECT_EQ(1u, SharedCam::registeredCount()) << "only the caller's source stays open";
}

TEST_F(SafeHardSuckerTest, AnotherCodingOfTheSameStandardIsReplayedAndSetsTheIdleCoding) {
  makeOutput(kPal);
  SoftSource temporal(kPal, 0x44, true);
  ASSERT_TRUE(temporal.source.open(nullptr, nullptr, false, false));
  output->watch(temporal.source, "");
  EXPECT_TRUE(output->isWatching(temporal.source));
  EXPECT_EQ(2, output->currentTemporalLevel());
  EXPECT_TRUE(waitUntil([&] {
    // Compares just the size and the first byte, not the whole frame as replays() does. The fill
    // 0x44 is enough to tell this frame from the idle picture.
    const std::vector<uint8_t> frame = replayed();
    return frame.size() == temporal.frame.size() && frame[0] == 0x44;
  }));
  output->reset();
  // The source had level 2, so the reset picks idle picture 2 of the standard instead of picture
  // 0, which a new output starts with.
  EXPECT_TRUE(output->isWatching(selectPreset(PresetFamily::kIdle, 2, kPal))) << "the idle picture follows the coding";
}

TEST_F(SafeHardSuckerTest, APresetBackupTakesTheGivenLabel) {
  makeOutput(kPal);
  KVMMSource backup(selectPreset(PresetFamily::kNetwork, 0, kPal));
  ASSERT_TRUE(backup.open(nullptr, nullptr, false, false));
  for (const char* label : {"Gate cam", ""}) {
    output->watch(backup, label);
    EXPECT_TRUE(output->isWatching(backup));
    // Unlike the mismatch picture, a preset backup takes an empty label as it is and does not fall
    // back to its name.
    EXPECT_EQ(label, output->label());
  }
  EXPECT_TRUE(replays(frameBytes(backup)));
  // The output still watches the backup, so it is destroyed before the backup is closed.
  output.reset();
  backup.close();
}

TEST_F(SafeHardSuckerTest, ABoardInputIsWrittenToTheStatusPart) {
  makeOutput(kPal);
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kLocal);
  desc.setBoard(2);
  desc.setFormats(kPal, kPal);
  KVMMSource camera;
  camera.setFromDesc(desc, KVMMSource::kNoLimit, 0, 0);
  camera.open(nullptr, nullptr, false, false);
  ASSERT_TRUE(waitUntil([&] { return camera.stream() != nullptr; })) << "the board input captures";
  // Nine bytes are the eight letters and the terminator. The old name is planted so that the check
  // at offset 268 shows that watch cleared it; a buffer still zero would pass without any write.
  std::memcpy(status.data() + 268, "old name", 9);
  output->watch(camera, "");
  EXPECT_TRUE(output->isWatching(camera));
  EXPECT_EQ(1, statusWord(status, 0));
  EXPECT_EQ(129, statusWord(status, 260));
  // Offset 264 holds the board number given to setBoard.
  EXPECT_EQ(2, statusWord(status, 264));
  EXPECT_EQ('\0', status[268]);
  EXPECT_TRUE(waitUntil([&] { return isDefaultBoardFrame(replayed()); })) << "channel 2's frames on output 1";
  output->reset();
  camera.close();
}

TEST(SafeHardSuckerOsd, CommandsFollowThePositionCodesAndTransparency) {
  const struct {
    KVMMOsd osd;
    // Coordinates below the codes pass through, as 17 and 99 do. Codes become a place and an
    // alignment: on 720 by 576, x gives 30, 360 or 690 and y gives 20, 288 or 556. Transparency 0
    // gives kind 1, 100 gives kind 0 without a border, and values between give kind 2. The size is
    // multiplied by the scale, 18 * 2 = 36.
    int32_t kind, border, x, alignX, y, alignY, size;
  } cases[] = {
      {{0x10000, 65592, "t", 3, 6, 50, 18}, 2, 2, 30, 0, 267, 0, 36},  // ((576 - 4 - 41 - 36) * 50) / 100 + 20
      {{0x10001, 0x10003, "t", 3, 6, 0, 18}, 1, 2, 360, 1, 20, 0, 36},
      {{0x10002, 0x10004, "t", 3, 6, 100, 18}, 0, 0, 690, 2, 288, 1, 36},
      {{17, 0x10005, "t", 3, 6, 75, 10}, 2, 2, 17, 0, 556, 2, 20},
      {{5, 99, "t", 3, 6, 0, 18}, 1, 2, 5, 0, 99, 0, 36},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    // The text passed in differs from the entry's own "t", so the check on command.text proves
    // that the argument is the one used.
    const OsdCommand command = SafeHardSucker::osdCommand(c.osd, "text", 2, 720, 576);
    EXPECT_EQ(c.kind, command.kind);
    EXPECT_EQ(c.border, command.borderX);
    EXPECT_EQ(c.border, command.borderY);
    EXPECT_EQ(c.x, command.x);
    EXPECT_EQ(c.alignX, command.alignX);
    EXPECT_EQ(c.alignY, command.alignY);
    EXPECT_EQ(c.size, command.size);
    EXPECT_EQ(c.y, command.y);
    EXPECT_EQ(3, command.colour);
    EXPECT_EQ(6, command.background);
    EXPECT_EQ("text", command.text);
  }
  // 576 lines, size 18, scale 1, transparency 50, 50 % down: ((576 - 4 - 41 - 18) * 50) / 100 + 20.
  EXPECT_EQ(276, SafeHardSucker::osdCommand(KVMMOsd(0x10000, 65592, "t", 3, 6, 50, 18), "t", 1, 720, 576).y);
  EXPECT_EQ(50, SafeHardSucker::osdCommand(KVMMOsd(0x10000, 65592, "t", 3, 6, 50, 18), "t", 1, 720, 576).transparency);
}

TEST_F(SafeHardSuckerTest, TextsWithoutCodesAreDrawnOnceAndClockTextsEverySecond) {
  if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no font at " << kFont;
  makeOutput(kPal, kFont);
  output->setOsdList(KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kTop, "%S", 3, 6, 0, 18));
  ASSERT_TRUE(waitUntil([&] { return showCount() >= 1; }));
  const std::vector<uint32_t> labelled = lastShown();
  // Longer than the one-second redraw of clock texts, so a list wrongly treated as a clock would
  // have been shown a second time by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(1, showCount()) << "a list without codes is rendered once";

  output->setLabel("A much longer label than before");
  output->redrawOsd();
  ASSERT_TRUE(waitUntil([&] { return showCount() >= 2; }));
  EXPECT_NE(labelled, lastShown()) << "the label is the source-name text";

  output->setOsdList(KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kBottom, "%T", 3, 6, 100, 18));
  EXPECT_TRUE(waitUntil([&] { return showCount() >= 5; }, 4000)) << "the time text is redrawn every second";
}

TEST_F(SafeHardSuckerTest, VideoTimeTextsTakeTheShownSourcesTimestamps) {
  if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no font at " << kFont;
  makeOutput(kPal, kFont);
  output->setOsdList(KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kTop, "%C", 3, 6, 0, 18));
  ASSERT_TRUE(waitUntil([&] { return showCount() >= 2; }));
  // Taken after at least two shows and compared with the next one. Redraws go on while the picture
  // stays the same, so a later difference must come from the source's time stamps.
  const std::vector<uint32_t> noTime = lastShown();
  ASSERT_TRUE(waitUntil([&] { return showCount() >= 3; }));
  EXPECT_EQ(noTime, lastShown()) << "the idle picture gives no video time";

  SoftSource soft(kPal, 0x5A);
  ASSERT_TRUE(soft.source.open(nullptr, nullptr, false, false));
  output->watch(soft.source, "");
  EXPECT_TRUE(waitUntil([&] { return lastShown() != noTime; })) << "the frames' time stamps are shown";
  const int before = showCount();
  // Four more shows at two a second take about 2 s. At one a second no more than three would fit
  // into 2600 ms, so the limit tells the two rates apart.
  EXPECT_TRUE(waitUntil([&] { return showCount() >= before + 4; }, 2600)) << "twice a second";
  // `soft` is destroyed at the end of this body, before TearDown runs, so the output watching it
  // has to go now.
  output.reset();
}

}  // namespace
