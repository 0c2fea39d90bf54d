// TemporalDecoder_test.cpp - the ring of the temporal decoder: which pictures come out of which
// frame sequences (complete, lost and misordered subbands, discontinuities, hidden pictures), the
// sequence errors, forwarding and text control.
//
// Pictures are decoded at scale 5, where a picture is its LL bands, so each output pixel shows the
// luma LL coefficient that the temporal synthesis left in the ring entry.
#include "kvapi/kvcodec/TemporalDecoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvstream/base/FrameProvider.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr int32_t kWidth = 176, kHeight = 144;
constexpr size_t kChunkWords = 32768;  // a stream chunk: 32 header bytes, then the frame
constexpr int kLumaLL = 31;

// Chunks handed out in order; the masked reads pass over chunks whose tag does not match.
class QueueProvider : public FrameProvider {
 public:
  void push(const std::vector<uint32_t>& frame) {
    std::vector<uint32_t> chunk(kChunkWords, 0xFFFFFFFFu);
    std::copy(frame.begin(), frame.end(), chunk.begin() + 8);
    chunks.push_back(std::move(chunk));
  }
  uint8_t* waitFrame(const std::atomic<bool>*, int32_t*, uint32_t) override { return next(0, 0); }
  uint8_t* getFrame(const std::atomic<bool>*, int32_t*, uint32_t) override { return next(0, 0); }
  uint8_t* waitFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>*, int32_t*) override {
    return next(mask, value);
  }
  uint8_t* getFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>*, int32_t*) override {
    return next(mask, value);
  }
  void releaseFrame() override { ++released; }

  std::deque<std::vector<uint32_t>> chunks;
  std::vector<uint32_t> current;
  int released = 0;

 private:
  uint8_t* next(uint32_t mask, uint32_t value) {
    while (!chunks.empty() && (chunks.front()[9] & mask) != value) chunks.pop_front();
    if (chunks.empty()) return nullptr;
    current = std::move(chunks.front());
    chunks.pop_front();
    return reinterpret_cast<uint8_t*>(current.data());
  }
};

// A frame whose only non-zero band is the luma LL, every level `level`.
std::vector<uint32_t> flatFrame(int16_t level, uint32_t word0, uint32_t word1) {
  PlaneDecoder source(kWidth, kHeight, 0, kDecoderPlanesOnly);
  for (int n = 0; n < kFrameBlockCount; ++n)
    for (int32_t y = 0; y < source.subbands[n].height; ++y)
      for (int32_t x = 0; x < source.subbands[n].width; ++x) source.set(n, x, y, n == kLumaLL ? level : 0);
  std::vector<uint32_t> frame(kChunkWords, 0);
  const int32_t length = source.encodeInto(frame.data(), 2, nullptr, 0);
  frame.resize(static_cast<size_t>(length));
  frame[0] = word0;
  frame[1] = word1;
  return frame;
}

// The LL coefficient that a decoder makes of `level`.
int32_t decodedLevel(int16_t level) {
  PlaneDecoder reference(kWidth, kHeight, 0, kDecoderPlanesOnly);
  std::vector<uint32_t> frame = withSpareWords(flatFrame(level, 0xFFFFFFFFu, kFrameFirstField));
  reference.parseOnly(frame.data(), static_cast<int32_t>(frame.size()), 2, nullptr, 0);
  return reference.at(kLumaLL, 0, 0);
}

struct TemporalRig {
  explicit TemporalRig(int32_t level)
      : picture(static_cast<size_t>(kWidth) * kHeight * 2, 0),
        decoder(level, kWidth, kHeight, 5, FRAMEBUF_YUY2, picture.data(), kWidth, &source, 3, nullptr, "") {}

  // Queues frames (word 1, word 0); the luma LL level of a frame is values[word 1 AND 3].
  void feed(std::initializer_list<std::pair<uint32_t, uint32_t>> frames, const int16_t* values) {
    for (const auto& [word1, word0] : frames) source.push(flatFrame(values[word1 & 3], word0, word1));
  }
  // Decodes until the source runs dry; the luma byte of every picture written.
  std::vector<int> pictures() {
    std::vector<int> out;
    for (int guard = 0; guard < 32; ++guard) {
      picture[0] = 0;
      if (decoder.decodeAvailable(nullptr) != 0) break;
      out.push_back(picture[0]);
    }
    return out;
  }

  QueueProvider source;
  std::vector<uint8_t> picture;
  TemporalDecoder decoder;
};

int pixelOf(int32_t coefficient) {
  const int v = ((coefficient + 8) >> 4) + 128;
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

constexpr uint32_t kOn = 0xFFFFFFFFu;  // continuing, shown

TEST(TemporalDecoder, LevelOnePairsComeOutOnePicturePerFrame) {
  const int16_t values[4] = {20, 3, 30, -4};
  const int32_t l0 = decodedLevel(20), h0 = decodedLevel(3), l1 = decodedLevel(30), h1 = decodedLevel(-4);
  TemporalRig rig(1);
  rig.feed({{0, kOn}, {1, kOn}, {2, kOn}, {3, kOn}}, values);
  // The first call takes frames 0 and 1; the second picture of the last pair is still pending.
  const std::vector<int> expected = {pixelOf(l0 + h0), pixelOf(l0 - h0), pixelOf(l1 + h1)};
  EXPECT_EQ(expected, rig.pictures());
  EXPECT_EQ(4, rig.source.released);
}

TEST(TemporalDecoder, LevelTwoGroupsWithLostSubbands) {
  const int16_t values[4] = {40, 6, 3, 2};
  const int32_t x0 = decodedLevel(40), x1 = decodedLevel(6), x2 = decodedLevel(3), x3 = decodedLevel(2);
  const int32_t s = x0 + x1, e = x0 - x1;
  const struct {
    const char* name;
    std::initializer_list<std::pair<uint32_t, uint32_t>> frames;  // word 1, word 0
    std::vector<int> expected;
  } cases[] = {
      {"full group",
       {{0, kOn}, {1, kOn}, {2, kOn}, {3, kOn}, {4, kOn}, {5, kOn}},
       {pixelOf(s + x2), pixelOf(s - x2), pixelOf(e + x3), pixelOf(e - x3)}},
      {"position 2 lost",
       {{0, kOn}, {1, kOn}, {3, kOn}, {4, kOn}, {5, kOn}},
       {pixelOf(s), pixelOf(e + x3), pixelOf(e - x3)}},
      {"positions 0 and 1 only", {{0, kOn}, {1, kOn}, {4, kOn}, {5, kOn}}, {pixelOf(s), pixelOf(e)}},
      {"position 2 without 1 is skipped", {{0, kOn}, {2, kOn}, {4, kOn}, {5, kOn}}, {pixelOf(x0)}},
      {"a hidden picture is used but not shown",
       {{0, kOn}, {1, kOn}, {2, 0xFFFFFFFDu}, {3, kOn}, {4, kOn}, {5, kOn}},
       {pixelOf(s + x2), pixelOf(s - x2), pixelOf(e - x3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporalRig rig(2);
    rig.feed(c.frames, values);
    EXPECT_EQ(c.expected, rig.pictures());
  }
}

TEST(TemporalDecoder, ResynchronisesAtTheNextGroupStart) {
  const int16_t values[4] = {0, 5, 16, 2};
  const int32_t l = decodedLevel(16), h = decodedLevel(2);
  TemporalRig rig(1);
  // Starts in the middle of a group; a continuing frame of another group at position 1 (5) makes
  // it wait for the group start 6. Group 2 had its low frame only, which comes out alone.
  rig.feed({{1, kOn}, {2, kOn}, {5, kOn}, {6, kOn}, {7, kOn}, {8, kOn}}, values);
  const std::vector<int> expected = {pixelOf(l), pixelOf(l + h), pixelOf(l - h)};
  EXPECT_EQ(expected, rig.pictures());
}

TEST(TemporalDecoder, DiscontinuityFramesStartAgainOrAreRefused) {
  const int16_t values[4] = {16, 2, 32, 4};
  const int32_t l = decodedLevel(16), h = decodedLevel(2), l2 = decodedLevel(32), h2 = decodedLevel(4);
  constexpr uint32_t kNewSequence = 0xFFFFFFFEu;
  TemporalRig rig(1);
  ScopedLogCapture log;
  // The discontinuity at position 1 is refused; the one at position 0 drops the pending l - h.
  rig.feed({{0, kOn}, {1, kNewSequence}, {1, kOn}, {2, kNewSequence}, {3, kOn}}, values);
  const std::vector<int> expected = {pixelOf(l + h), pixelOf(l2 + h2)};
  EXPECT_EQ(expected, rig.pictures());
  EXPECT_FALSE((*log).linesContaining("Discontinuity frame is not an intra frame").empty());
}

TEST(TemporalDecoder, SequenceErrorsReportAndResync) {
  TemporalRig rig(1);
  std::vector<uint32_t> frame = flatFrame(16, kOn, 0);
  frame.resize(kChunkWords, 0xFFFFFFFFu);
  EXPECT_FALSE(rig.decoder.decodeTemporalFrame(frame.data()));
  std::vector<uint32_t> stray = flatFrame(16, kOn, 7);  // position 1 of another group
  stray.resize(kChunkWords, 0xFFFFFFFFu);
  try {
    rig.decoder.decodeTemporalFrame(stray.data());
    FAIL() << "no sequence error";
  } catch (JError* e) {
    EXPECT_EQ("Temporal sequence does not make sense: has=00000001 current=00000000 next=00000007", errorText(e));
  }
}

TEST(TemporalDecoder, TextControlAndForwarding) {
  TemporalRig rig(2);
  char reply[32] = "";
  const uint32_t own = rig.decoder.subDecoder(0)->decoderFlags();
  EXPECT_EQ(0x80u, own & 0x80u);
  ASSERT_EQ(0, rig.decoder.control("TemporalDecoder.flags?", reply, sizeof reply));
  EXPECT_EQ(std::to_string(static_cast<int32_t>(own)), reply);
  EXPECT_EQ(0, rig.decoder.control("TemporalDecoder.flags=1", reply, sizeof reply));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(1u, rig.decoder.subDecoder(i)->decoderFlags());
  EXPECT_EQ(-3, rig.decoder.control("TemporalDecoder.parity?", reply, sizeof reply));
  EXPECT_EQ(-3, rig.decoder.control("MMXDecoder_zest.flags?", reply, sizeof reply));
  EXPECT_EQ(-5, rig.decoder.control("TemporalDecoder", reply, sizeof reply));

  uint8_t other[16];
  rig.decoder.setOutput(other, 8, FRAMEBUF_BGR);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(other, rig.decoder.subDecoder(i)->getOutputBuffer());
  EXPECT_EQ(8, rig.decoder.getLinePitch());
  EXPECT_EQ(static_cast<uint32_t>(FRAMEBUF_BGR), rig.decoder.getFrameBufferType());
  rig.decoder.setParity(2);
  EXPECT_EQ(2, rig.decoder.getParity());
  EXPECT_EQ(-1, rig.decoder.decodeNextInterleaved(nullptr));
  EXPECT_FALSE(rig.decoder.supportsSecondOutput());
}

// A smooth YUY2 field that moves one pixel per picture.
std::vector<uint8_t> movingPicture(int index) {
  std::vector<uint8_t> p(static_cast<size_t>(kWidth) * (kHeight / 2) * 2);
  for (int32_t y = 0; y < kHeight / 2; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* px = &p[(static_cast<size_t>(y) * kWidth + x) * 2];
      px[0] = static_cast<uint8_t>(60 + (x + index) % 88 + y);
      px[1] = static_cast<uint8_t>(x % 2 == 0 ? 110 + y / 4 : 140 - y / 4);
    }
  return p;
}

TEST(TemporalDecoder, EncodedGroupsDecodeBackToThePictures) {
  for (int32_t level : {1, 2}) {
    SCOPED_TRACE(level);
    const int group = 1 << level;
    TemporalDecoder encoder(level, kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
    QueueProvider source;
    std::vector<uint32_t> frame(kChunkWords);
    const int pictures = 4 * group;
    int frames = 0;
    for (int i = 0; i < pictures; ++i) {
      std::vector<uint8_t> picture = movingPicture(i);
      std::fill(frame.begin(), frame.end(), 0xFFFFFFFFu);
      const int32_t words = encoder.encode(picture.data(), frame.data(), FRAMEBUF_YUY2, kWidth, false);
      EXPECT_EQ(i < group - 1, words == 0) << i;
      if (words == 0) continue;
      EXPECT_EQ(static_cast<uint32_t>(i - (group - 1)), frame[1]);
      source.push(std::vector<uint32_t>(frame.begin(), frame.begin() + words));
      ++frames;
    }

    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * (kHeight / 2) * 2, 0);
    TemporalDecoder decoder(level, kWidth, kHeight, 0, FRAMEBUF_YUY2, out.data(), kWidth, &source, 3, nullptr, "");
    int decoded = 0;
    for (; decoded < pictures; ++decoded) {
      if (decoder.decodeAvailable(nullptr) != 0) break;
      const std::vector<uint8_t> original = movingPicture(decoded);
      int64_t error = 0;
      int worst = 0;
      for (size_t k = 0; k < out.size(); k += 2) {
        const int d = std::abs(out[k] - original[k]);
        error += d;
        worst = std::max(worst, d);
      }
      const double mean = static_cast<double>(error) / static_cast<double>(out.size() / 2);
      // Quality 75 measures a mean of about 1.5 and a worst pixel below 20.
      EXPECT_LT(mean, 2.5) << "picture " << decoded;
      EXPECT_LT(worst, 32) << "picture " << decoded;
    }
    // One picture per frame after a start of one frame (level 1) or two (level 2).
    EXPECT_EQ(frames - (level == 1 ? 1 : 2), decoded);
  }
}

}  // namespace
