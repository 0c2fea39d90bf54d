// Block entropy encoders: the bit writer, exact small blocks, and decode(encode(x)) == x.
#include "kvapi/kvcodec/entropy/VlcEncode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kvapi/kvcodec/entropy/VlcDecode.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"
#include "kvapi/kvcodec/kernels/PackCoefficients.h"

namespace {

// Each expected pair combines the bits already written, the new 16 bits and a zeroed rest.
// Position 24 keeps the leading 24 bits 0x123456, puts AB in the last byte and starts the next
// word with CD. Position 36 lies 4 bits into word 1, so only the leading 9 survives.
TEST(VlcEncode, PutBitsKeepsLeadingBitsAndOverwritesTheNextWord) {
  const struct {
    uint32_t position, first, second;
  } cases[] = {{0, 0xABCD0000u, 0x00000000u}, {24, 0x123456ABu, 0xCD000000u}, {36, 0x9ABCD000u, 0x00000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    uint32_t words[3] = {0x12345678u, 0x9FFFFFFFu, 0x77777777u};
    // For positions in word 0, the following word gets stale bits, so a writer that merged into it
    // with OR instead of overwriting it would fail.
    if (c.position < 32) words[1] = 0xEEEEEEEEu;
    putBits(words, c.position, 0xABCD0000u);
    EXPECT_EQ(c.first, words[c.position / 32]);
    EXPECT_EQ(c.second, words[c.position / 32 + 1]);
  }
}

// A zero width or height must not read samples as levels, yet the ones are still written: 8 finish
// word 0 and 24 begin word 1. The returned count leaves out words that hold nothing but ones,
// giving 1 after 24 used bits and 0 from bit 0.
TEST(VlcEncode, EmptyBlockWritesOnlyTheOnes) {
  uint32_t words[4] = {0x84000000u, 0, 0, 0x55555555u};
  const int16_t none = 0;
  EXPECT_EQ(1u, vlcEncodeDetailA(words, 24, &none, 0, 5, 5));
  EXPECT_EQ(0x840000FFu, words[0]);
  EXPECT_EQ(0xFFFFFF00u, words[1]);
  // A guard word, showing that the writer stays clear of the end of the buffer.
  EXPECT_EQ(0x55555555u, words[3]);
  EXPECT_EQ(0u, vlcEncodeLowpass(words, 0, &none, 3, 0, 3));
}

// A 32-bit symbol (16-bit code of symbol 128 and 16 extra bits) at a word boundary fills the word.
TEST(VlcEncode, ThirtyTwoBitSymbolAtAWordBoundary) {
  const int16_t levels[2] = {-32768, 1};
  std::vector<uint32_t> words(6, 0);
  const uint32_t count = vlcEncodeLowpass(words.data(), 0, levels, 2, 1, 2);
  const VlcCodePair escape = vlcCodePairs(vlcTable0)[128];
  const VlcCodePair one = vlcCodePairs(vlcTable0)[129];
  EXPECT_EQ(16u, escape.lcode);
  // The escape carries the level with its base removed: -32768 + 2299 = -30469, stored as the
  // 16-bit pattern 0x88FB. The decoder subtracts 2299 again for negative values.
  EXPECT_EQ((escape.ccode << 16) | static_cast<uint16_t>(-32768 + 2299), words[0]);
  EXPECT_EQ(one.ccode, words[1] >> (32 - one.lcode));
  EXPECT_EQ(2u, count);
}

// The widest detail escape has 14 signed extra bits on a base of 545, so the largest magnitude is
// 8191 + 545 = 8736. Larger levels are reported and coded as 8736 with their sign, while 8736
// itself passes without a message.
TEST(VlcEncode, DetailOverflowIsReportedAndClamped) {
  const int16_t levels[3] = {9000, -9000, 8736};
  std::vector<uint32_t> words(8, 0);
  words[0] = 0x84000000u;
  testing::internal::CaptureStdout();
  vlcEncodeDetailA(words.data(), 24, levels, 3, 1, 3);
  EXPECT_EQ("overflow : 9000 [8736]\noverflow : -9000 [8736]\n", testing::internal::GetCapturedStdout());
  int16_t plane[3];
  int32_t consumed = 0;
  vlcDecodeDetailA(words.data(), 24, plane, &consumed, 3, 1, 0, 32);
  EXPECT_EQ(3, consumed);
  EXPECT_EQ(reconstructCoefficient(8736, 32), plane[0]);
  EXPECT_EQ(reconstructCoefficient(-8736, 32), plane[1]);
  EXPECT_EQ(reconstructCoefficient(8736, 32), plane[2]);
}

using Encoder = uint32_t (*)(uint32_t*, uint32_t, const int16_t*, int32_t, int32_t, int32_t);

struct Coder {
  const char* name;
  Encoder encode;
  VlcBlockDecoder decode;
  // Largest magnitude the encoder codes without clamping; test levels must stay within it or the
  // round trip would not return them.
  int32_t maxLevel;
};

// Random levels of every symbol class: small values, each escape range, short and long runs.
std::vector<int16_t> randomLevels(uint32_t& state, int32_t count, int32_t pitchGap, int32_t width, int32_t maxLevel) {
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  std::vector<int16_t> levels;
  while (static_cast<int32_t>(levels.size()) < count) {
    // The shift drops the low bits, which repeat with short periods in a generator of this kind.
    const uint32_t pick = (next() >> 8) % 10;
    if (pick < 3) {
      // Three scales of run reach the plain run symbols and the escapes. The longest detail escape
      // covers 18490 + 65535 = 84025 zeros, so a longer run needs more than one symbol.
      const int32_t run = pick == 0   ? 1 + (next() >> 8) % 8
                          : pick == 1 ? 1 + (next() >> 8) % 400
                                      : 1 + (next() >> 4) % 100000;
      levels.insert(levels.end(), run, 0);
    } else {
      // Picks 3 to 9 index this modulo 5, so 9000 and maxLevel are each drawn by two picks and the
      // smaller ranges by one.
      const int32_t ranges[] = {3, 40, 600, 9000, maxLevel};
      int32_t magnitude = 1 + static_cast<int32_t>((next() >> 8) % ranges[pick % 5]);
      // The 9000 range exceeds the detail limit of 8736, and 32768 does not fit a positive
      // int16_t, so both bounds are needed.
      magnitude = std::min({magnitude, maxLevel, int32_t{32767}});
      levels.push_back(static_cast<int16_t>((next() & 0x100) ? magnitude : -magnitude));
    }
  }
  // The last run may overshoot the block, so the surplus is cut before rows are laid out.
  levels.resize(count);
  std::vector<int16_t> pitched;
  for (int32_t i = 0; i < count; ++i) {
    pitched.push_back(levels[i]);
    // The gap after each row is nonzero, so an encoder that stepped into it would code wrong
    // levels.
    if (i % width == width - 1) pitched.insert(pitched.end(), pitchGap, 0x3333);
  }
  return pitched;
}

TEST(VlcEncode, DecodeOfEncodeGivesTheLevels) {
  const Coder coders[] = {{"lowpass", vlcEncodeLowpass, vlcDecodeLowpass, 32768},
                          {"detail A", vlcEncodeDetailA, vlcDecodeDetailA, 8736},
                          {"detail B", vlcEncodeDetailB, vlcDecodeDetailB, 8736}};
  uint32_t state = 7;
  for (const Coder& coder : coders) {
    for (auto [width, height] :
         {std::pair{1, 1}, std::pair{7, 3}, std::pair{45, 36}, std::pair{360, 288}, std::pair{3, 40000}}) {
      // 24 is the start behind a descriptor's leading bits, 0 is word-aligned, and 31 leaves a
      // single bit in the first word.
      for (uint32_t startBit : {24u, 0u, 31u}) {
        SCOPED_TRACE(testing::Message() << coder.name << " " << width << "x" << height << " start " << startBit);
        const int32_t gap = 5;
        const std::vector<int16_t> levels = randomLevels(state, width * height, gap, width, coder.maxLevel);
        // One sample costs at most 32 bits, a 16-bit code with 16 extra bits, so a word per sample
        // suffices; the 8 more take the start offset and the ones. The nonzero fill exposes bits
        // the writer fails to clear.
        std::vector<uint32_t> words(static_cast<size_t>(width) * height + 8, 0xC3C3C3C3u);
        words[0] = 0x84ABCD00u;
        const uint32_t count = coder.encode(words.data(), startBit, levels.data(), width, height, width + gap);
        if (startBit == 24) {
          EXPECT_EQ(0x84ABCD00u >> 8, words[0] >> 8);
        }
        // The decoder stops in word count at the latest and may read one word beyond, so count + 2
        // words must be enough.
        words.resize(count + 2);
        std::vector<int16_t> plane(levels.size(), 0x3333);
        int32_t consumed = -1;
        const uint32_t* end = coder.decode(words.data(), static_cast<int32_t>(startBit), plane.data(), &consumed, width,
                                           height, gap * 2, 32);
        // Trailing zeros must be coded as a run too; if the encoder left them to the ones,
        // consumed would fall short of the full block.
        EXPECT_EQ(width * height, consumed);
        const ptrdiff_t endWord = end - words.data();  // the bit after the last symbol lies in word count - 1 or count
        // The result points one word before the stop position: a stop at the first bit of word
        // count gives count - 1, a stop inside word count - 1 gives count - 2.
        EXPECT_TRUE(endWord == static_cast<ptrdiff_t>(count) - 1 || endWord == static_cast<ptrdiff_t>(count) - 2)
            << endWord;
        for (size_t i = 0; i < levels.size(); ++i) {
          const int32_t v = levels[i];
          // Zeros are skipped, not reconstructed, hence their own case. With bin width 32 a level
          // v > 0 becomes 2v + 1, so 3 gives 7 and -3 gives -7. Gap samples must keep their
          // preset.
          const int16_t expected = static_cast<int32_t>(i % (width + gap)) >= width ? 0x3333
                                   : v == 0                                         ? 0
                                                                                    : reconstructCoefficient(v, 32);
          ASSERT_EQ(expected, plane[i]) << "at " << i << " level " << v;
        }
      }
    }
  }
}

// The frame packers write the same bits for levels they keep (no lone +-1, which they drop).
TEST(VlcEncode, MatchesTheFramePackers) {
  using Packer = uint32_t (*)(uint32_t*, uint32_t, const int16_t*, uint32_t, uint32_t, uint32_t);
  const struct {
    Encoder encode;
    Packer pack;
  } pairs[] = {{vlcEncodeLowpass, kvkernels::packCoefficients1},
               {vlcEncodeDetailA, kvkernels::packCoefficients2},
               {vlcEncodeDetailB, kvkernels::packCoefficients3}};
  uint32_t state = 5;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t w = 1 + static_cast<int32_t>(next() >> 8) % 50, h = 1 + static_cast<int32_t>(next() >> 8) % 20;
    const int32_t pitch = w + 4;
    std::vector<int16_t> plane(static_cast<size_t>(pitch) * (h + 4), 0);
    // The block sits two rows and two samples inside the zeroed plane, so its neighbours on every
    // side are zero and within the buffer.
    int16_t* origin = plane.data() + 2 * pitch + 2;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t r = (next() >> 8) % 10;
        // Magnitudes are 0, 2 to 41 or 50 to 3049. 1 is left out because the packers would drop it
        // and the outputs would then differ.
        const int32_t magnitude = r < 6   ? 0
                                  : r < 9 ? 2 + static_cast<int32_t>(next() >> 8) % 40
                                          : 50 + static_cast<int32_t>(next() >> 8) % 3000;
        origin[y * pitch + x] = static_cast<int16_t>((next() & 0x100) ? magnitude : -magnitude);
      }
    for (const auto& pair : pairs) {
      std::vector<uint32_t> encoded(static_cast<size_t>(w) * h + 8, 0), packed(encoded.size(), 0);
      encoded[0] = packed[0] = 0x84ABCD00u;
      const uint32_t count = pair.encode(encoded.data(), 24, origin, w, h, pitch);
      ASSERT_EQ(count, pair.pack(packed.data(), 24, origin, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                 static_cast<uint32_t>(pitch)));
      // Only the counted words are compared; whatever either writer leaves after them is not part
      // of the contract tested here.
      for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(encoded[i], packed[i]) << "word " << i;
    }
  }
}

}  // namespace
