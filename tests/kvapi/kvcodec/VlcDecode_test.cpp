// Block entropy decoders: fixed blocks of known meaning, reconstruction, stops and bounds.
#include "kvapi/kvcodec/VlcDecode.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/kvcodec/VlcTables.h"

namespace {

// Coded words with a guard word before the descriptor, so the result may point one word before it.
struct Coded {
  explicit Coded(std::vector<uint32_t> data) : words{0x5A5A5A5Au} { words.insert(words.end(), data.begin(), data.end()); }
  const uint32_t* descriptor() const { return words.data() + 1; }
  std::vector<uint32_t> words;
};

// A plane with a row gap and guard samples after the region, all preset to a marker.
struct GuardedPlane {
  static constexpr int16_t kMark = 0x7A7A;
  GuardedPlane(int32_t width, int32_t height, int32_t gap = 3)
      : width(width), height(height), gap(gap), samples(static_cast<size_t>(width + gap) * height + 16, kMark) {}
  int16_t at(int32_t x, int32_t y) const { return samples[static_cast<size_t>(y) * (width + gap) + x]; }
  // True when every gap and trailing guard sample still holds the marker.
  bool guardsIntact() const {
    for (size_t i = 0; i < samples.size(); ++i) {
      const bool inRegion = i < static_cast<size_t>(width + gap) * height && static_cast<int32_t>(i % (width + gap)) < width;
      if (!inRegion && samples[i] != kMark) return false;
    }
    return true;
  }
  int32_t width, height, gap;
  std::vector<int16_t> samples;
};

struct DecodeResult {
  int32_t consumed;
  ptrdiff_t end;  // result - descriptor
};

DecodeResult run(VlcBlockDecoder decode, const Coded& coded, GuardedPlane& plane, int32_t binwidth) {
  int32_t consumed = -1;
  const uint32_t* end = decode(coded.descriptor(), 24, plane.samples.data(), &consumed, plane.width, plane.height,
                               plane.gap * 2, binwidth);
  EXPECT_TRUE(plane.guardsIntact());
  return {consumed, end - coded.descriptor()};
}

TEST(VlcDecode, SixteenOnesStopAtOnce) {
  for (VlcBlockDecoder decode : {vlcDecodeLowpass, vlcDecodeDetailA, vlcDecodeDetailB}) {
    const Coded coded({0x840000FFu, 0xFF123456u, 0});
    GuardedPlane plane(5, 4);
    const DecodeResult r = run(decode, coded, plane, 32);
    EXPECT_EQ(0, r.consumed);
    EXPECT_EQ(-1, r.end);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(0, plane.at(x, y));
  }
}

TEST(VlcDecode, ReconstructsLevels) {
  const struct { int32_t level, binwidth; int16_t coefficient; } cases[] = {
      {1, 16, 1}, {-1, 16, -2}, {2, 16, 2}, {-2, 16, -3}, {5, 0, 0}, {-5, 0, 0},
      {35067, 32, 4599}, {-35067, 32, static_cast<int16_t>(-70135 + 65536)}, {3, -16, -4}, {1, 842, 78}};
  for (const auto& c : cases)
    EXPECT_EQ(c.coefficient, reconstructCoefficient(c.level, c.binwidth)) << c.level << " " << c.binwidth;
}

TEST(VlcDecode, RunsOfZerosFillBlocks) {
  // 0x84: symbol 239 twice, 65535 + 38145 zeros fill 360 x 288.
  const Coded luma({0x840000FFu, 0xDFB7C5FFu, 0xDF4CC7FFu, 0x00000003u, 0xFFFFFFFFu});
  GuardedPlane lumaPlane(360, 288, 0);
  DecodeResult r = run(vlcDecodeDetailA, luma, lumaPlane, 0);
  EXPECT_EQ(103680, r.consumed);
  EXPECT_EQ(1, r.end);

  // 0x83: symbol 240 with extra bits 1134, 3240 zeros fill 45 x 72.
  const Coded chroma({0x830000FFu, 0x611BBFFFu, 0x00000000u, 0xFFFFFFFFu});
  GuardedPlane chromaPlane(45, 72);
  r = run(vlcDecodeDetailB, chroma, chromaPlane, 0);
  EXPECT_EQ(3240, r.consumed);
  EXPECT_EQ(0, r.end);

  // 0x81: symbol 3 with extra bits 177, 198 zeros, then ones.
  const Coded low({0x810000F0u, 0xB1FFFFFFu, 0xFFFFFFFFu});
  GuardedPlane exact(11, 18);
  EXPECT_EQ(198, run(vlcDecodeLowpass, low, exact, 16).consumed);
  GuardedPlane larger(12, 18);
  r = run(vlcDecodeLowpass, low, larger, 16);
  EXPECT_EQ(198, r.consumed);
  EXPECT_EQ(0, r.end);  // the marker begins at bit 16 of the word after the descriptor
}

// Values on either side of a run that wraps a row, then the detail end symbol 253.
TEST(VlcDecode, RunWrapsRowAndEndSymbolStops) {
  const VlcCodePair* codes = vlcCodePairs(vlcTable1l);
  // level +1 (symbol 33), run 5 (69), level -1 (31), end (253): a bit string, then ones.
  uint64_t bits = 0;
  int used = 0;
  for (int s : {33, 69, 31, 253}) {
    bits = (bits << codes[s].lcode) | codes[s].ccode;
    used += static_cast<int>(codes[s].lcode);
  }
  ASSERT_LE(used, 40);
  const uint64_t aligned = (bits << (64 - used)) | (~uint64_t{0} >> used);  // left-aligned, 1-padded
  const Coded coded({0x84000000u | static_cast<uint32_t>(aligned >> 56), static_cast<uint32_t>(aligned >> 24),
                     static_cast<uint32_t>(aligned << 8) | 0xFFu, 0xFFFFFFFFu});
  GuardedPlane plane(4, 3);
  const DecodeResult r = run(vlcDecodeDetailA, coded, plane, 32);
  EXPECT_EQ(7, r.consumed);  // (1, 3)
  EXPECT_EQ(3, plane.at(0, 0));
  EXPECT_EQ(-3, plane.at(2, 1));
  for (auto [x, y] : {std::pair{1, 0}, std::pair{3, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{3, 2}})
    EXPECT_EQ(0, plane.at(x, y));
  EXPECT_EQ((24 + used) / 32 - 1, r.end);
}

// Arbitrary words never make a decoder store outside its region or stop past the full count.
TEST(VlcDecode, GarbageStaysInsideTheRegion) {
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<uint32_t> data(64);
    for (uint32_t& w : data) w = next();
    data.push_back(0xFFFFFFFFu);
    data.push_back(0xFFFFFFFFu);
    const Coded coded(data);
    const int32_t width = 1 + static_cast<int32_t>(next() % 40), height = 1 + static_cast<int32_t>(next() % 20);
    for (VlcBlockDecoder decode : {vlcDecodeLowpass, vlcDecodeDetailA, vlcDecodeDetailB}) {
      GuardedPlane plane(width, height);
      const DecodeResult r = run(decode, coded, plane, static_cast<int16_t>(next()));
      EXPECT_LE(r.consumed, width * height);
      EXPECT_GE(r.consumed, 0);
      EXPECT_LT(r.end, static_cast<ptrdiff_t>(data.size()) - 1);
    }
  }
}

}  // namespace
