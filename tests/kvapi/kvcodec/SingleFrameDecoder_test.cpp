// Single-frame decoding: scales, quantiser pairs, pulled fields and interleaving, frame relay.
#include "kvapi/kvcodec/SingleFrameDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kvapi/kvcodec/entropy/VlcDecode.h"
#include "kvapi/kvstream/base/FrameProvider.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaneDecoder.h"

namespace {

// Runs SingleFrameDecoder through test subclasses, from its scale and quantiser set-up to the
// frames it pulls from a provider. QueueProvider hands out queued chunks and counts releases, and
// RecordingDecoder replaces the decoding step to note the buffer, pitch and frame type in force at
// that moment. Other tests decode or relay randomly packed frames and compare the coefficients
// with the levels that were packed. Errors are thrown as JError pointers and therefore caught as
// pointers.
TEST(SingleFrameDecoder, OutputSizeByScale) {
  PlaneDecoder decoder(720, 576, 0, 0);
  // Scale 0 is one field: full width, half the picture's lines. Scale 1 halves only the width, and
  // each further scale halves both, rounding up: 45 becomes 23.
  const int32_t sizes[6][2] = {{720, 288}, {360, 288}, {180, 144}, {90, 72}, {45, 36}, {23, 18}};
  for (int scale = 0; scale <= 5; ++scale) {
    decoder.setScale(scale);
    EXPECT_EQ(sizes[scale][0], decoder.outputWidth()) << scale;
    EXPECT_EQ(sizes[scale][1], decoder.outputHeight()) << scale;
  }
  // The region is checked against the current scale. The loop above left scale 5, whose whole
  // output is 23 x 18, so this call is accepted; at scale 1 a region of half the 288 lines is
  // refused below.
  decoder.setRegion(0, 0, 23, 18);
  for (int bad : {6, -1}) {
    try {
      decoder.setScale(bad);
      ADD_FAILURE() << bad;
    } catch (JError* error) {
      EXPECT_EQ("Unsupported scale: " + std::to_string(bad) + "\n", errorText(error));
    }
  }
  try {
    PlaneDecoder tooSmall(720, 576, 6, 0);
    ADD_FAILURE();
  } catch (JError* error) {
    EXPECT_EQ("Unsupported scale: 6\n", errorText(error));
  }
  decoder.setScale(1);
  try {
    decoder.setRegion(0, 0, 360, 144);
    ADD_FAILURE();
  } catch (JError* error) {
    EXPECT_EQ("Unsupported function", errorText(error));
  }
}

TEST(SingleFrameDecoder, QuantiserTablesInterpolateAndNormalise) {
  PlaneDecoder decoder(720, 576, 0, 0);
  // Every entry of a table is the same here, so it does not matter which place block 0 reads.
  auto pairFor = [&](QuantiserPair a, QuantiserPair b, double weight) {
    std::vector<QuantiserPair> ta(42, a), tb(42, b);
    decoder.setQuantiserTables(ta.data(), tb.data(), weight);
    return decoder.quantiserPairs[0];
  };
  // Weight 50 takes the geometric mean: the root of 100 x 200 is 141, and the bin width follows as
  // 262144 / 141 = 1859. A 3 is raised to 5, whose partner 262144 / 5 = 52428 fits as a multiplier
  // but is capped at 32767 as a bin width. Weights outside 0 to 100 act as the nearer limit, and a
  // pair with one zero member becomes zero in both.
  const struct {
    QuantiserPair a, b;
    double weight;
    int32_t m, w;
  } cases[] = {{{100, 2621}, {200, 1310}, 50, 141, 1859},
               {{3, 1000}, {0, 0}, 0, 5, 32767},
               {{1000, 3}, {0, 0}, -1, 52428, 5},
               {{0, 0}, {0, 700}, 100, 0, 0},
               {{700, 0}, {0, 0}, 0, 0, 0},
               {{0, 0}, {512, 512}, 120, 512, 512}};
  for (const auto& c : cases) {
    const QuantiserPair p = pairFor(c.a, c.b, c.weight);
    EXPECT_EQ(c.m, p.multiplier) << c.weight;
    EXPECT_EQ(c.w, p.binWidth) << c.weight;
  }
  // The factor divides the multiplier: 100 / 2.0 = 50, and 262144 / 50 = 5242 is the bin width.
  // With factor 1.0 and bin width 200, the multiplier becomes 262144 / 200 = 1310 in place of the
  // 1000 given.
  const struct {
    QuantiserPair a;
    double k;
    int32_t m, w;
  } scaled[] = {{{100, 1000}, 2.0, 50, 5242},
                {{1000, 100}, 0.5, 2000, 64},
                {{1000, 200}, 1.0, 1310, 200},
                {{10, 500}, 1.0, 0, 0},
                {{1000, 0}, 1.0, 0, 0}};
  for (const auto& c : scaled) {
    std::vector<QuantiserPair> t(42, c.a);
    decoder.setQuantiserTablesScaled(t.data(), t.data(), 0, c.k);
    EXPECT_EQ(c.m, decoder.quantiserPairs[0].multiplier) << c.k;
    EXPECT_EQ(c.w, decoder.quantiserPairs[0].binWidth) << c.k;
  }
  // Tables are indexed by place: block 30 (place 0) takes entry 0, block 29 (place 41) entry 41.
  std::vector<QuantiserPair> byPlace(42);
  // A zero multiplier makes the whole pair zero, so the bin widths 100 + r must not come through.
  for (int r = 0; r < 42; ++r) byPlace[r] = {0, 100 + r};
  decoder.setQuantiserTables(byPlace.data(), byPlace.data(), 0);
  EXPECT_EQ(0, decoder.quantiserPairs[30].binWidth);
  EXPECT_EQ(0, decoder.quantiserPairs[29].multiplier);
  byPlace[0] = {100, 1000};
  byPlace[41] = {200, 1000};
  decoder.setQuantiserTables(byPlace.data(), byPlace.data(), 0);
  EXPECT_EQ(262144 / 100, decoder.quantiserPairs[30].binWidth);
  EXPECT_EQ(262144 / 200, decoder.quantiserPairs[29].binWidth);
}

// Chunks of a 32-byte header and a frame, handed out in order.
class QueueProvider : public FrameProvider {
 public:
  void push(const std::vector<uint32_t>& frame) {
    // The frame starts after 32 zero bytes and is followed by kDefaultFrameWords zero words, so a
    // length of that many words from the frame's start stays inside the chunk.
    std::vector<uint8_t> chunk(32 + 4 * frame.size() + 4 * kDefaultFrameWords, 0);
    std::memcpy(chunk.data() + 32, frame.data(), 4 * frame.size());
    chunks.push_back(std::move(chunk));
  }
  // Waiting never blocks here: an empty queue gives null at once, just as in getFrame().
  uint8_t* waitFrame(const std::atomic<bool>*, int32_t*, uint32_t tag) override { return take(tag); }
  uint8_t* getFrame(const std::atomic<bool>*, int32_t*, uint32_t tag) override { return take(tag); }
  void releaseFrame() override { ++releases; }

  std::deque<std::vector<uint8_t>> chunks;
  std::vector<uint32_t> tags;
  std::vector<uint8_t> held;
  int releases = 0;

 private:
  uint8_t* take(uint32_t tag) {
    // Recorded before the queue is looked at, so requests that find nothing are listed too.
    tags.push_back(tag);
    if (chunks.empty()) return nullptr;
    // The chunk is kept in held because the caller gets a bare pointer to it. That pointer is good
    // until the next successful take(), and releaseFrame() only counts.
    held = std::move(chunks.front());
    chunks.pop_front();
    return held.data();
  }
};

// Records the output buffer and pitch each decode sees; a frame whose word 2 is 1 fails.
class RecordingDecoder : public PlaneDecoder {
 public:
  using PlaneDecoder::PlaneDecoder;
  void decodeFrame(int32_t) override {
    // Thrown before anything is recorded, so seen lists only the frames that decoded.
    if (currentFrame[2] == 1) throw new JTextError("kvapi/kvcodec/test", 1, "bad");
    seen.push_back({getOutputBuffer(), getLinePitch(), currentFrame[1]});
  }
  struct Seen {
    uint8_t* buffer;
    int32_t pitch;
    uint32_t type;
  };
  std::vector<Seen> seen;
};

// The five header words; the type is word 1, and word 2 is what RecordingDecoder reads as its
// order to fail.
std::vector<uint32_t> header(uint32_t type, uint32_t word2 = 0) { return {0xFFFFFFFFu, type, word2, 0, 0}; }

TEST(SingleFrameDecoder, FieldSelectionAndInterleaving) {
  uint8_t picture[16];
  // A shift of 4 * 100 bytes is one line of 100 pixels at 4 bytes each. For 576 lines the second
  // field goes one line down, for 486 lines the first one does.
  const struct {
    int32_t height;
    uint32_t type;
    int32_t shift;
  } cases[] = {{576, kFrameFirstField, 0},
               {576, kFrameSecondField, 4 * 100},
               {486, kFrameFirstField, 4 * 100},
               {486, kFrameSecondField, 0},
               {576, kFrameThirdKind, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << std::hex << c.type);
    QueueProvider provider;
    provider.push(header(c.type));
    RecordingDecoder decoder(720, c.height, 0, 0, &provider);
    decoder.setOutput(picture, 100, 2);
    EXPECT_EQ(0, decoder.decodeNextInterleaved(nullptr));
    ASSERT_EQ(1u, decoder.seen.size());
    EXPECT_EQ(picture + c.shift, decoder.seen[0].buffer);
    // The doubled pitch skips the other field's lines. It holds only during the decode: buffer and
    // pitch are back to the values from setOutput() afterwards.
    EXPECT_EQ(200, decoder.seen[0].pitch);
    EXPECT_EQ(picture, decoder.getOutputBuffer());
    EXPECT_EQ(100, decoder.getLinePitch());
    EXPECT_EQ(1, provider.releases);
  }

  // Parity 1 drops second fields and keeps first-field and third-kind frames.
  QueueProvider provider;
  for (uint32_t type : {kFrameSecondField, kFrameFirstField, kFrameSecondField, kFrameThirdKind})
    provider.push(header(type));
  RecordingDecoder decoder(720, 576, 0, 0, &provider);
  decoder.setOutput(picture, 100, 3);
  decoder.setParity(1);
  // The first call drops a second field and decodes the first field behind it; the next call drops
  // another and decodes the third kind. The third call finds the queue empty and returns -1.
  EXPECT_EQ(0, decoder.decodeAvailable(nullptr));
  EXPECT_EQ(0, decoder.decodeNext(nullptr));
  EXPECT_EQ(-1, decoder.decodeAvailable(nullptr));
  EXPECT_EQ(nullptr, decoder.currentFrame);
  ASSERT_EQ(2u, decoder.seen.size());
  EXPECT_EQ(kFrameFirstField, decoder.seen[0].type);
  EXPECT_EQ(kFrameThirdKind, decoder.seen[1].type);
  EXPECT_EQ(100, decoder.seen[0].pitch);
  // The wanted parity also reaches the provider, as the tag of the request.
  EXPECT_EQ(kFrameFirstField, provider.tags[0]);
  // Dropped frames have to be released as well: two decoded and two dropped make 4.
  EXPECT_EQ(4, provider.releases);
}

TEST(SingleFrameDecoder, FailedFrameIsSkipped) {
  ScopedLogCapture log;
  QueueProvider provider;
  provider.push(header(kFrameFirstField, 1));
  provider.push(header(kFrameSecondField));
  RecordingDecoder decoder(720, 576, 0, 0, &provider);
  // One call uses up both frames. The failed one is released and logged, and the call still
  // returns 0 because the next frame decodes.
  EXPECT_EQ(0, decoder.decodeAvailableInterleaved(nullptr));
  ASSERT_EQ(1u, decoder.seen.size());
  EXPECT_EQ(kFrameSecondField, decoder.seen[0].type);
  EXPECT_EQ(2, provider.releases);
  const auto warnings = log->linesContaining("An error occured during the decoding. Trying with another field.");
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ(9, warnings[0].level);
  EXPECT_FALSE(log->linesContaining("bad").empty());  // the caught error itself

  // Without a provider there is nothing to pull, which is reported by return values and not by an
  // error.
  RecordingDecoder alone(720, 576, 0, 0, nullptr);
  EXPECT_EQ(-1, alone.decodeNext(nullptr));
  EXPECT_EQ(nullptr, alone.encodeNext());
}

// With trace bit 0x200 the decoding time is logged, at most once every five seconds.
TEST(SingleFrameDecoder, TimedDecodeTraceLine) {
  for (uint32_t mask : {0x200u, 0x100u}) {
    SCOPED_TRACE(mask);
    ScopedLogCapture log;
    uint32_t traceMask = mask;
    PlaneDecoder decoder(352, 288, 0, 0, nullptr, &traceMask);
    std::vector<uint32_t> frame = withSpareWords(packRandomFrame(352, 288, 8, kFrameFirstField));
    for (int i = 0; i < 3; ++i)
      decoder.decodeTimedWithLength(frame.data(), static_cast<int32_t>(frame.size()), 2, nullptr, 0);
    const auto lines = log->linesContaining("Decoding time: ");
    ASSERT_EQ(mask == 0x200u ? 1u : 0u, lines.size());
    if (!lines.empty()) {
      // The single line comes from the first decode, hence the count of one frame; the other two
      // fall within the five seconds.
      EXPECT_NE(std::string::npos, lines[0].line.find("(over 1 frames)"));
    }
    EXPECT_EQ(3, decoder.reconstructs);
  }
}

TEST(SingleFrameDecoder, DecoderTextControl) {
  QueueProvider provider;
  RecordingDecoder decoder(720, 576, 0, 0, &provider);
  char reply[8];
  SingleFrameDecoder& base = decoder;
  // The qualified call runs the base class version even if a derived class overrides control(). An
  // unknown name or another object's prefix gives -3, a wrong separator -5.
  EXPECT_EQ(0, base.SingleFrameDecoder::control("Decoder.luma?", reply, sizeof reply));
  EXPECT_STREQ("100", reply);
  EXPECT_EQ(0, base.SingleFrameDecoder::control("Decoder.parity=2", reply, sizeof reply));
  EXPECT_EQ(2, decoder.getParity());
  EXPECT_EQ(-3, base.SingleFrameDecoder::control("Decoder.gamma?", reply, sizeof reply));
  EXPECT_EQ(-5, base.SingleFrameDecoder::control("Decoder!luma?", reply, sizeof reply));
  EXPECT_EQ(-3, base.SingleFrameDecoder::control("SoftSucker.x?", reply, sizeof reply));
  // Two bytes leave room for one character and the terminator, so the reply is cut short and the
  // call still succeeds.
  EXPECT_EQ(0, base.SingleFrameDecoder::control("Decoder.ctrst?", reply, 2));
  EXPECT_STREQ("1", reply);
}

TEST(SingleFrameDecoder, RelayEmptiesTheListedBlocks) {
  // levels receives the packed levels from packRandomFrame() and serves as the reference for the
  // relayed frame.
  PlaneDecoder levels(720, 576, 0, kDecoderPlanesOnly);
  const std::vector<uint32_t> frame = packRandomFrame(720, 576, 11, kFrameFirstField, &levels);
  const int32_t length = static_cast<int32_t>(frame.size());
  std::vector<uint32_t> relayed(frame.size() + 2);
  const int32_t written = SingleFrameDecoder::relayFrame(1, 2, relayed.data(), frame.data(), length);
  // Emptied blocks change the length, so the buffer is cut to the words written before the spare
  // words are added.
  relayed.resize(static_cast<size_t>(written));
  relayed = withSpareWords(relayed);
  PlaneDecoder decoder(720, 576, 0, 0);
  decoder.decodeTimedWithLength(relayed.data(), static_cast<int32_t>(relayed.size()), 2, nullptr, 0);
  for (int n = 0; n < kFrameBlockCount; ++n) {
    SCOPED_TRACE(n);
    if (n == 26 || n == 28 || n == 30) {
      EXPECT_TRUE(decoder.blockIs(n, 0));
    } else {
      // Zero levels stay zero; the others are expected at the value rebuilt with the bin width of
      // their own block.
      EXPECT_EQ(
          levels.at(n, 0, 0) == 0 ? 0 : reconstructCoefficient(levels.at(n, 0, 0), decoder.quantiserPairs[n].binWidth),
          decoder.at(n, 0, 0));
    }
  }
  // Table 0 at scale 0 keeps only luma: blocks 2 to 29 are emptied.
  std::vector<uint32_t> lumaOnly(frame.size() + 2);
  const int32_t lumaWords = SingleFrameDecoder::relayFrame(0, 0, lumaOnly.data(), frame.data(), length);
  int empties = 0;
  // Counting starts at 5 to pass over the header words. Blocks 2 to 29 make 28 empty descriptors.
  for (int32_t i = 5; i < lumaWords; ++i) empties += lumaOnly[i] == kEmptyBlockDescriptor;
  EXPECT_EQ(28, empties);

  std::vector<uint32_t> notAFrame = frame;
  // Without the all-ones first word the input is not taken as a frame, and nothing is written.
  notAFrame[0] = 0;
  EXPECT_EQ(0, SingleFrameDecoder::relayFrame(0, 2, relayed.data(), notAFrame.data(), length));
}

}  // namespace
