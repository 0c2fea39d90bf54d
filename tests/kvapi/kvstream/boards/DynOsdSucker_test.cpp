// The dynamic OSD consumer: its window by line count, the level threshold, polygons cut at a bad
// point, item colours for each pixmap kind, a metadata stream drawn and kept across a command
// change, a thread that starts and stops promptly, the OSD of a board channel, and bitmap mode.
#include "kvapi/kvstream/boards/DynOsdSucker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvstream/boards/StOsdPixmap.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThrownText.h"

namespace {

// Checks how a consumer turns metadata frames and stored commands into pixels on an OSD pixmap.
// Some tests hand a frame straight to drawMetadata and read the pixels back; others publish it on
// a stream and wait for the consumer's own thread. Tests that publish read the result in the show
// callback or after detaching the stream, because that thread draws into the same pixmap. Whatever
// a consumer uses is declared before it or released after it, so that it outlives the thread.
constexpr int kBoundMs = 5000;

// A metadata frame: items of (type, level, payload words).
std::vector<uint8_t> frameOf(const std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::vector<int32_t>>>& items) {
  std::vector<uint8_t> bytes;
  auto put = [&](uint32_t w) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &w, 4);
  };
  for (const auto& [head, payload] : items) {
    put(head.first);
    put(head.second);
    // The length counts payload bytes, without the three header words: five words give 20.
    put(static_cast<uint32_t>(payload.size() * 4));
    for (int32_t w : payload) put(static_cast<uint32_t>(w));
  }
  return bytes;
}

// A polygon item of level `level` in white through `points` (x, y per mille).
std::vector<uint8_t> polygon(uint32_t level, const std::vector<int32_t>& points) {
  // The fourth word is the number of points, half the number of coordinates; an empty list gives a
  // polygon with a count of 0.
  std::vector<int32_t> payload{0xFFFFFF, 0, 0, static_cast<int32_t>(points.size() / 2)};
  payload.insert(payload.end(), points.begin(), points.end());
  return frameOf({{{0, level}, payload}});
}

uint32_t pixel(const OsdPixmap& pixmap, int32_t x, int32_t y) {
  uint32_t value = 0;
  EXPECT_EQ(0, pixmap.getPixel(x, y, &value));
  return value;
}

// Publishes `frame` as the stream's next metadata frame.
void publishMetadata(SoftCam& stream, const std::vector<uint8_t>& frame) {
  // The frame is built in place in the stream's write buffer, so publish has to come last, once
  // length and payload are complete.
  auto* header = reinterpret_cast<FrameHeader*>(stream.getWriteBuffer());
  header->setLength(static_cast<uint32_t>(frame.size()));
  std::memcpy(header->payload(), frame.data(), frame.size());
  stream.publish(1, 0);
}

// Polls every 10 ms for up to 500 rounds, about five seconds, and returns as soon as the condition
// holds. The last call catches a change made during the final sleep.
template <typename Condition>
bool within(Condition condition) {
  for (int n = 0; n < kBoundMs / 10; ++n) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Member order matters: the consumer takes the pixmap's address, so the pixmap must be built first
// and destroyed last.
struct OsdFixture {
  Kv2OsdPixmap pixmap{360, 288};
  DynOsdSucker osd{&pixmap, 4614, "", nullptr};
  // Returns what a cleared pixel reads as, so the tests can compare against it without assuming a
  // value.
  uint32_t clearValue() {
    pixmap.clear();
    return pixel(pixmap, 0, 0);
  }
};

TEST(DynOsdSucker, TheWindowFollowsTheLineCountOfTheFormat) {
  // One pixmap per consumer: each consumer's thread draws into its own.
  Kv2OsdPixmap ntscPixmap(360, 288), palPixmap(360, 288), nonePixmap(360, 288);
  DynOsdSucker ntsc(&ntscPixmap, 8448, "", nullptr);
  EXPECT_EQ(240, ntsc.windowHeight());
  DynOsdSucker pal(&palPixmap, 4614, "", nullptr);
  EXPECT_EQ(288, pal.windowHeight());
  EXPECT_EQ(360, pal.windowWidth());
  EXPECT_EQ("Invalid number of lines", thrownText([&] { DynOsdSucker none(&nonePixmap, 0, "", nullptr); }));
}

TEST(DynOsdSucker, ItemsBelowTheThresholdAreNotDrawn) {
  Kv2OsdPixmap pixmap(360, 288);
  SoftCam stream(StreamInfo::fromVideoInfo(360, 288, 4614, 2500, 0), 4096, true);
  for (uint32_t threshold : {3u, 2u}) {
    SCOPED_TRACE(threshold);
    DynOsdSucker osd(&pixmap, 4614, "", nullptr);
    // The threshold arrives together with the source, so a stream is attached although nothing is
    // published on it. An item of level 2 is skipped at threshold 3 and drawn at 2.
    osd.setSource(&stream, threshold);
    pixmap.clear();
    const uint32_t clear = pixel(pixmap, 0, 0);
    const std::vector<uint8_t> frame = polygon(2, {0, 0, 1000, 0, 1000, 1000});
    EXPECT_EQ(threshold <= 2, osd.drawMetadata(frame.data(), static_cast<uint32_t>(frame.size())));
    EXPECT_EQ(threshold <= 2, pixel(pixmap, 100, 0) != clear);
    osd.setSource(nullptr, 0);
  }
}

TEST(DynOsdSucker, APolygonStopsAtItsFirstBadPoint) {
  OsdFixture f;
  const uint32_t clear = f.clearValue();
  ScopedLogCapture log;
  // Coordinates run from 0 to 1000, so 1001 is the first bad one. The first two points map to y =
  // 500 * 288 / 1000 = 144 and x from 0 to 180, which puts (90, 144) in the middle of their
  // segment.
  const std::vector<uint8_t> frame = polygon(0, {0, 500, 500, 500, 1001, 5, 1000, 1000});
  EXPECT_TRUE(f.osd.drawMetadata(frame.data(), static_cast<uint32_t>(frame.size())));
  EXPECT_NE(clear, pixel(f.pixmap, 90, 144)) << "the segment of the first two points";
  EXPECT_EQ(clear, pixel(f.pixmap, 359, 287)) << "nothing after the bad point";
  EXPECT_EQ(1u, (*log).linesContaining("Bad MStream: 1001, 5").size());

  // A polygon without points is logged but still counts as handled, unlike the truncated item
  // below.
  const std::vector<uint8_t> empty = polygon(0, {});
  EXPECT_TRUE(f.osd.drawMetadata(empty.data(), static_cast<uint32_t>(empty.size())));
  EXPECT_EQ(1u, (*log).linesContaining("Number of dots for Polygon: 0").size());
  std::vector<uint8_t> cut = polygon(0, {0, 0, 10, 10});
  // The item header still announces 32 payload bytes, but only 26 are left.
  cut.resize(cut.size() - 6);
  EXPECT_FALSE(f.osd.drawMetadata(cut.data(), static_cast<uint32_t>(cut.size()))) << "an item past the frame";
}

TEST(DynOsdSucker, ItemColoursFollowThePixmapKind) {
  Kv2OsdPixmap kv2(16, 16);
  EXPECT_EQ(0x80104080u, DynOsdSucker::convertColour(kv2, 0x000000, 1)) << "black: Cb 128, Y 16, T 64, Cr 128";
  // The shift picks out the T byte, the second lowest of the word, which is 64 for code 1.
  EXPECT_EQ(0x60u, (DynOsdSucker::convertColour(kv2, 0xFFFFFF, 7) >> 8) & 0xFF) << "any other code: 96";
  StOsdPixmap st(16, 16);
  // This kind takes a small index in place of a colour value, so several colours share one:
  // 0x000000 and 0x303030 both give 7. Brighter greys then go through 0, 1, 2 and 3.
  const struct {
    uint32_t colour;
    uint32_t index;
  } cases[] = {{0xFF0000, 6}, {0x000000, 7}, {0x00FF00, 5}, {0x303030, 7}, {0x505050, 0},
               {0x909090, 1}, {0xC0C0C0, 2}, {0xFFFFFF, 3}, {0x00007F, 4}, {0x0000FF, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(c.index, DynOsdSucker::convertColour(st, c.colour, 0));
  }
}

TEST(DynOsdSucker, AMetadataStreamIsShownAndRedrawnAfterACommandChange) {
  Kv2OsdPixmap pixmap(360, 288);
  pixmap.clear();
  const uint32_t clear = pixel(pixmap, 0, 0);
  SoftCam stream(StreamInfo::fromVideoInfo(360, 288, 4614, 2500, 0), 4096, true);  // outlives the consumer
  std::mutex mutex;
  std::vector<std::pair<uint32_t, uint32_t>> shown;  // (polygon pixel, command pixel) per show
  // Samples the pixels at the moment of each show and keeps them under the mutex, since the test
  // thread reads the list while the consumer may add to it.
  DynOsdSucker osd(&pixmap, 4614, "", [&](OsdPixmap& p) {
    std::lock_guard<std::mutex> guard(mutex);
    shown.emplace_back(pixel(p, 180, 0), pixel(p, 5, 200));
  });
  // Holds the lock only for the size check and sleeps without it; otherwise the callback could not
  // add its entry.
  auto waitShown = [&](size_t count) {
    for (int n = 0; n < kBoundMs / 10; ++n) {
      {
        std::lock_guard<std::mutex> guard(mutex);
        if (shown.size() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  osd.setSource(&stream, 0);
  publishMetadata(stream, polygon(1, {0, 0, 1000, 0}));
  ASSERT_TRUE(waitShown(1));

  // No second frame is published after this, so a polygon in the second show can only come from
  // the frame the consumer kept.
  OsdCommand point;
  point.kind = 3;
  point.colour = 3;
  point.x = 5;
  point.y = 200;
  osd.addCommand(point);
  ASSERT_TRUE(waitShown(2));
  // Declared after the consumer, the guard is released before the consumer is destroyed, so a
  // callback waiting for the mutex can't block the shutdown.
  std::lock_guard<std::mutex> guard(mutex);
  EXPECT_NE(clear, shown[0].first) << "the polygon";
  EXPECT_NE(clear, shown[1].first) << "the last frame drawn again";
  EXPECT_NE(clear, shown[1].second) << "the new command";
}

TEST(DynOsdSucker, TheThreadStartsAndStopsPromptly) {
  Kv2OsdPixmap pixmap(360, 288);
  SoftCam stream(StreamInfo::fromVideoInfo(360, 288, 4614, 2500, 0), 4096, true);
  const auto start = std::chrono::steady_clock::now();
  // Each round attaches, detaches and attaches again, then destroys the consumer with its stream
  // still attached. Five rounds within two seconds leave 400 ms for each.
  for (int n = 0; n < 5; ++n) {
    DynOsdSucker osd(&pixmap, 4614, "", nullptr);
    osd.setSource(&stream, 0);
    osd.setSource(nullptr, 0);
    osd.setSource(&stream, 1);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "five starts and stops";
}

TEST(DynOsdSucker, AStreamItCannotWatchLeavesItIdleAndDrawing) {
  Kv2OsdPixmap pixmap(360, 288);
  SoftCam audio(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 640, true);
  std::atomic<int> shows{0};
  DynOsdSucker osd(&pixmap, 4614, "", [&](OsdPixmap&) { ++shows; });
  // The refused stream must not end the thread: the command is set only after the exception, and a
  // show must still follow.
  EXPECT_EQ("watch needs video type", thrownText([&] { osd.setSource(&audio, 0); }));
  OsdCommand line;
  line.kind = 4;
  line.x2 = 50;
  osd.setCommand(line);
  for (int n = 0; n < kBoundMs / 10 && shows == 0; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(shows.load(), 0) << "the thread still runs and draws the commands";
}

TEST(DynOsdSucker, APositionedTextAtTheFarCornerStartsAtTheLastPixel) {
  constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "needs the Debian package fonts-dejavu-core (" << kFont << ")";
  Kv2OsdPixmap pixmap(360, 288);
  pixmap.clear();
  const uint32_t clear = pixel(pixmap, 0, 0);
  DynOsdSucker osd(&pixmap, 4614, kFont, nullptr);
  // The last two words are the position per mille; the text follows them as bytes packed into
  // words.
  std::vector<int32_t> payload{12, 0, 0, 0x000000, 0xFFFFFF, 0, 1000, 1000};
  const char text[] = "Gate";
  // Rounds up to whole words: "Gate" with its terminator is 5 bytes, so two words hold it and the
  // unused bytes stay zero.
  std::vector<int32_t> words((sizeof text + 3) / 4, 0);
  std::memcpy(words.data(), text, sizeof text);
  payload.insert(payload.end(), words.begin(), words.end());
  const std::vector<uint8_t> frame = frameOf({{{1, 0}, payload}});
  EXPECT_TRUE(osd.drawMetadata(frame.data(), static_cast<uint32_t>(frame.size())));
  // 1000 per mille of 360 would be 360, one past the edge, so the start is held at 359, and
  // likewise at 287 for the height. The clear neighbours to the left and above show that the box
  // was not moved inwards to fit.
  EXPECT_NE(clear, pixel(pixmap, 359, 287)) << "the box starts at (359, 287)";
  EXPECT_EQ(clear, pixel(pixmap, 358, 287));
  EXPECT_EQ(clear, pixel(pixmap, 359, 286));
}

}  // namespace

// Here the consumer gets a channel in place of a pixmap and has the OSD window made on it, sized
// by the format. The inner scope ends the consumer before the channel is released, and the channel
// goes before its board is removed.
TEST(DynOsdSucker, OnABoardChannelItDrawsOnTheChannelsOsdWindow) {
  BoardRegistry registry;
  ScopedBoardRing ring(8192);
  const auto devices = kvboards::installKorvane2Board(1);
  KorvaneChannel* board = KorvaneChannel::open(1, nullptr);
  ASSERT_NE(nullptr, board);
  {
    EXPECT_EQ("Invalid number of lines", thrownText([&] { DynOsdSucker none(board, 0, ""); }));
    EXPECT_EQ(nullptr, board->getOsd()) << "no window for a refused format";
    DynOsdSucker osd(board, 8448, "");
    ASSERT_NE(nullptr, board->getOsd());
    EXPECT_EQ(360u, board->getOsd()->getWidth());
    EXPECT_EQ(240u, board->getOsd()->getHeight()) << "525 lines";
    const std::vector<uint8_t> frame = polygon(0, {0, 0, 1000, 0});
    const uint32_t clear = pixel(*board->getOsd(), 100, 0);
    EXPECT_TRUE(osd.drawMetadata(frame.data(), static_cast<uint32_t>(frame.size())));
    EXPECT_NE(clear, pixel(*board->getOsd(), 100, 0)) << "drawn on the channel's pixmap";
  }
  KorvaneChannel::release(board);
  kvboards::removeKorvane2Board(1);
  kvtest::resetDetectedBoardKind();
}

// The item colour has red in its lowest byte and the bitmap value has it below the alpha, so the
// outer bytes change places: 0x563412 becomes 0x123456. Codes 1 to 3 lower the alpha in steps of
// 0x40, and the other codes tested are opaque.
TEST(DynOsdSucker, BitmapColoursCarryAlphaFromTheTransparencyCode) {
  const struct {
    int32_t code;
    uint32_t alpha;
  } cases[] = {{1, 0xC0}, {2, 0x80}, {3, 0x40}, {0, 0xFF}, {7, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.alpha << 24 | 0xFF0000u, DynOsdSucker::bitmapColour(0x0000FF, c.code)) << "pure red";
  }
  EXPECT_EQ(0xFF123456u, DynOsdSucker::bitmapColour(0x563412, 0)) << "red, green, blue from the highest byte down";
}

// A pixmap that counts the pixels written, so a test can wait for a drawing without reading the
// pixels while the drawing thread writes them.
class CountingPixmap : public Kv2OsdPixmap {
 public:
  using Kv2OsdPixmap::Kv2OsdPixmap;
  // Counts before the pixel is stored, so reaching a count does not prove that the last pixel is
  // written; a reader must stop the drawing first.
  int setPixel(int32_t x, int32_t y, uint32_t value) override {
    ++written;
    return Kv2OsdPixmap::setPixel(x, y, value);
  }
  std::atomic<int> written{0};
};

TEST(DynOsdSucker, InBitmapModeEachFrameIsDrawnOverTheCommandsAndKept) {
  CountingPixmap bitmap(100, 50);
  bitmap.clear();
  const uint32_t clear = pixel(bitmap, 0, 0);
  SoftCam stream(StreamInfo::fromVideoInfo(360, 288, 4614, 2500, 0), 4096, true);  // outlives the consumer
  // Without a format there is no line count to follow, so the window takes the bitmap's full size.
  DynOsdSucker osd(&bitmap, "");
  EXPECT_EQ(100, osd.windowWidth());
  EXPECT_EQ(50, osd.windowHeight());
  OsdCommand point;
  point.kind = 3;
  point.colour = 0x11223344;
  point.x = 5;
  point.y = 40;
  osd.setCommand(point);
  osd.setSource(&stream, 0);
  publishMetadata(stream, polygon(0, {0, 0, 1000, 0}));
  EXPECT_TRUE(within([&] { return bitmap.written >= 100; })) << "the command and the polygon's 99 pixels";
  osd.setSource(nullptr, 0);  // stops the drawing thread; idle, it draws nothing more
  EXPECT_EQ(DynOsdSucker::bitmapColour(0xFFFFFF, 0), pixel(bitmap, 50, 0)) << "the polygon in the bitmap's colours";
  EXPECT_EQ(0x11223344u, pixel(bitmap, 5, 40)) << "the command, a pixel value";
  EXPECT_NE(clear, pixel(bitmap, 98, 0)) << "nothing shown or cleared after the frame";
}
