// Frame parsing and packing: round trips, scales, lenient and strict handling of bad frames.
#include "kvapi/kvcodec/FixedPointDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kvapi/kvcodec/FrameBlockSearch.h"
#include "kvapi/kvcodec/ReadCpuId.h"
#include "kvapi/kvcodec/entropy/VlcDecode.h"
#include "platform/kernel/cpuid_test_hooks.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/PlaneDecoder.h"

namespace {

constexpr int32_t kW = 720, kH = 576;

// Every decoded coefficient is the reconstruction of its level with the block's bin width.
void expectDecodedLevels(const PlaneDecoder& levels, const PlaneDecoder& decoded, const std::vector<int>& blocks) {
  for (int n : blocks) {
    const int32_t bw = decoded.quantiserPairs[n].binWidth;
    for (int32_t y = 0; y < decoded.subbands[n].height; ++y)
      for (int32_t x = 0; x < decoded.subbands[n].width; ++x) {
        const int16_t v = levels.at(n, x, y);
        ASSERT_EQ(v == 0 ? 0 : reconstructCoefficient(v, bw), decoded.at(n, x, y))
            << "block " << n << " at " << x << "," << y;
      }
  }
}

// True when every sample of the block's buffer outside its width x height region (borders and
// the rest of each row) still holds PlaneDecoder::kUntouched.
bool outsideUntouched(const PlaneDecoder& decoder, int n) {
  const SubbandDescriptor& d = decoder.subbands[n];
  for (int32_t y = -4; y < d.height + 4; ++y)
    for (int32_t x = -4; x < d.pitch - 4; ++x)
      if ((y < 0 || y >= d.height || x < 0 || x >= d.width) && decoder.at(n, x, y) != PlaneDecoder::kUntouched)
        return false;
  return true;
}

std::vector<int> allBlocks() {
  std::vector<int> blocks;
  for (int n = 0; n < kFrameBlockCount; ++n) blocks.push_back(n);
  return blocks;
}

TEST(FixedPointDecoder, PackedFrameParsesAndDecodesToTheLevels) {
  PlaneDecoder levels(kW, kH, 0, kDecoderPlanesOnly);
  std::vector<uint32_t> frame = withSpareWords(packRandomFrame(kW, kH, 1, kFrameSecondField, &levels));
  const int32_t length = static_cast<int32_t>(frame.size());

  PlaneDecoder strict(kW, kH, 0, 0);
  strict.parseOnly(frame.data(), length, 2, nullptr, 0);
  EXPECT_EQ(kFrameSecondField, strict.getFrameType());
  EXPECT_EQ(0, strict.reconstructs);
  expectDecodedLevels(levels, strict, allBlocks());

  PlaneDecoder lenient(kW, kH, 0, 0);
  lenient.decodeTimedWithLength(frame.data(), length, 2, nullptr, 0);
  EXPECT_EQ(1, lenient.reconstructs);
  expectDecodedLevels(levels, lenient, allBlocks());
  for (int n = 0; n < kFrameBlockCount; ++n) EXPECT_TRUE(outsideUntouched(lenient, n)) << n;
}

// Empty blocks zero exactly their regions.
TEST(FixedPointDecoder, EmptyBlocksZeroTheirRegionsOnly) {
  std::vector<uint32_t> frame = {kFrameSeparator, kFrameFirstField, 0, 0, 0};
  for (int n = 0; n < kFrameBlockCount; ++n) {
    frame.push_back(kEmptyBlockDescriptor);
    frame.push_back(kFrameSeparator);
  }
  frame = withSpareWords(frame);
  PlaneDecoder decoder(kW, kH, 0, kDecoderPlanesOnly);
  decoder.decodeTimedWithLength(frame.data(), static_cast<int32_t>(frame.size()), 2, nullptr, 0);
  for (int n = 0; n < kFrameBlockCount; ++n) {
    EXPECT_TRUE(decoder.blockIs(n, 0)) << n;
    EXPECT_TRUE(outsideUntouched(decoder, n)) << n;
  }
}

TEST(FixedPointDecoder, ReducedScalesPassOverUnneededBlocks) {
  for (int scale : {1, 5}) {
    SCOPED_TRACE(scale);
    PlaneDecoder levels(kW, kH, 0, kDecoderPlanesOnly);
    std::vector<uint32_t> frame = withSpareWords(packRandomFrame(kW, kH, 2, kFrameFirstField, &levels));
    PlaneDecoder decoder(kW, kH, scale, 0);
    decoder.decodeTimedWithLength(frame.data(), static_cast<int32_t>(frame.size()), 2, nullptr, 0);
    std::vector<int> decoded;
    int32_t skipped = 0;
    for (int n = 0; n < kFrameBlockCount; ++n) {
      bool skip = false;
      for (const int32_t* s = decoder.getSkipList(); *s != -1; ++s) skip |= *s == n;
      if (skip) {
        ++skipped;
        EXPECT_TRUE(decoder.blockIs(n, PlaneDecoder::kUntouched)) << n;
      } else {
        decoded.push_back(n);
      }
    }
    EXPECT_EQ(scale == 1 ? 3 : 39, skipped);
    expectDecodedLevels(levels, decoder, decoded);
  }
}

// At scale 1 the packer writes the fixed empty blocks for places 0, 1 and 2; a full-scale decode
// reads them as all-zero subbands.
TEST(FixedPointDecoder, PackingAtScaleOneWritesFixedBlocks) {
  PlaneDecoder packer(kW, kH, 1, kDecoderPlanesOnly);
  for (int n = 0; n < kFrameBlockCount; ++n)
    for (int32_t y = 0; y < packer.subbands[n].height; ++y)
      for (int32_t x = 0; x < packer.subbands[n].width; ++x) packer.set(n, x, y, (x + y) % 7 == 0 ? 5 : 0);
  std::vector<uint32_t> frame(kW * kH, 0);
  const int32_t length = packer.encodeInto(frame.data(), 2, nullptr, 0);
  frame.resize(static_cast<size_t>(length));
  frame = withSpareWords(frame);
  PlaneDecoder full(kW, kH, 0, 0);
  full.decodeTimedWithLength(frame.data(), static_cast<int32_t>(frame.size()), 2, nullptr, 0);
  for (int n : {26, 28, 30}) EXPECT_TRUE(full.blockIs(n, 0)) << n;
  EXPECT_EQ(reconstructCoefficient(5, full.quantiserPairs[31].binWidth), full.at(31, 0, 0));
}

TEST(FixedPointDecoder, ParseFrameRejectsBadFrames) {
  const std::vector<uint32_t> good = packRandomFrame(kW, kH, 3, kFrameFirstField);
  // Offsets of the first descriptors, found by parsing the good frame's layout.
  int32_t secondBlock = 5;
  while (good[secondBlock] != kFrameSeparator) ++secondBlock;
  while (good[secondBlock] == kFrameSeparator) ++secondBlock;

  struct Case {
    const char* name;
    std::vector<uint32_t> frame;
    int32_t length;  // 0: the frame's size
    std::string error;
  };
  std::vector<Case> cases;
  auto edited = [&](auto edit) {
    std::vector<uint32_t> f = withSpareWords(good);
    edit(f);
    return f;
  };
  cases.push_back({"word 0", edited([](auto& f) { f[0] = 0xFFFFFFFEu; }), 0, "invalid frame header"});
  cases.push_back({"type", edited([](auto& f) { f[1] = 0x43000000u; }), 0, "invalid frame header"});
  cases.push_back({"end of stream", {0xFFFFFFFFu, kFrameEndOfStream}, 2, "end of file"});
  cases.push_back({"short", {0xFFFFFFFFu, kFrameFirstField, 0, 0, 0}, 5, "bad frame blocks : computed 0, expected 42"});
  cases.push_back({"descriptor", edited([&](auto& f) { f[secondBlock] = 0x12000000u; }), 0,
                   "start of block 1 not found at offset " + std::to_string(secondBlock)});
  cases.push_back({"bin width 15", edited([](auto& f) { f[5] = (f[5] & 0xFF0000FFu) | (15u << 8); }), 0,
                   "binwidth < 16 for block 0 at offset 5"});
  cases.push_back({"negative bin width", edited([](auto& f) { f[5] = (f[5] & 0xFF0000FFu) | (0x8000u << 8); }), 0,
                   "binwidth < 16 for block 0 at offset 5"});
  std::vector<uint32_t> truncated(good.begin(), good.begin() + secondBlock + 3);
  cases.push_back({"truncated", truncated, 0, "bad frame blocks : computed 2, expected 42"});

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaneDecoder decoder(kW, kH, 0, 0);
    const int32_t length = c.length != 0 ? c.length : static_cast<int32_t>(c.frame.size());
    try {
      decoder.parseOnly(c.frame.data(), length, 2, nullptr, 0);
      ADD_FAILURE() << "no error";
    } catch (JError* error) {
      EXPECT_EQ(c.error, errorText(error));
    }
  }

  // A type word below 0x40000000 (a temporal stream's) is accepted.
  std::vector<uint32_t> temporal = withSpareWords(good);
  temporal[1] = 0x00010002u;
  PlaneDecoder decoder(kW, kH, 0, 0);
  decoder.parseOnly(temporal.data(), static_cast<int32_t>(temporal.size()), 2, nullptr, 0);
  EXPECT_EQ(0x00010002u, decoder.getFrameType());
}

TEST(FixedPointDecoder, DecodeFrameIsLenient) {
  const std::vector<uint32_t> good = packRandomFrame(kW, kH, 4, kFrameFirstField);

  // A bad header leaves everything as it was.
  std::vector<uint32_t> badHeader = withSpareWords(good);
  badHeader[0] = 0xFFFFFFFEu;
  PlaneDecoder untouched(kW, kH, 0, 0);
  untouched.decodeTimedWithLength(badHeader.data(), static_cast<int32_t>(badHeader.size()), 2, nullptr, 0);
  EXPECT_EQ(0, untouched.reconstructs);
  EXPECT_TRUE(untouched.blockIs(0, PlaneDecoder::kUntouched));
  EXPECT_EQ(badHeader.back(), 0xFFFFFFFFu);

  // End of stream throws.
  std::vector<uint32_t> end = {0xFFFFFFFFu, kFrameEndOfStream, 0x12345678u, 0x12345678u};
  try {
    untouched.decodeTimedWithLength(end.data(), 4, 2, nullptr, 0);
    ADD_FAILURE() << "no error";
  } catch (JError* error) {
    EXPECT_EQ("end of file", errorText(error));
  }
  EXPECT_EQ(0x12345678u, end[3]);

  // An end mark after block 20 decodes blocks 0 to 20 and reconstructs; extra separators change nothing.
  PlaneDecoder levels(kW, kH, 0, kDecoderPlanesOnly);
  std::vector<uint32_t> frame = packRandomFrame(kW, kH, 4, kFrameFirstField, &levels);
  std::vector<uint32_t> shortened(frame.begin(), frame.begin() + 5);
  int block = 0;
  for (size_t i = 5; i < frame.size() && block <= 20; ++i) {
    shortened.push_back(frame[i]);
    if (frame[i] == kFrameSeparator) {
      shortened.push_back(kFrameSeparator);
      shortened.push_back(kFrameSeparator);
      ++block;
    }
  }
  shortened.push_back(kFrameEndOfStream);
  shortened = withSpareWords(shortened);
  PlaneDecoder partial(kW, kH, 0, 0);
  partial.decodeTimedWithLength(shortened.data(), static_cast<int32_t>(shortened.size()), 2, nullptr, 0);
  EXPECT_EQ(1, partial.reconstructs);
  std::vector<int> first21;
  for (int n = 0; n <= 20; ++n) first21.push_back(n);
  expectDecodedLevels(levels, partial, first21);
  for (int n = 21; n < kFrameBlockCount; ++n) EXPECT_TRUE(partial.blockIs(n, PlaneDecoder::kUntouched)) << n;
}

// The lenient frame decode done one block after another, each block searched from the end of the
// one before, into `decoder`'s planes. Returns the descriptor index of every block reached.
std::vector<int32_t> decodeOneByOne(PlaneDecoder& decoder, std::vector<uint32_t>& frame) {
  const int32_t length = static_cast<int32_t>(frame.size());
  frame[length - 2] = frame[length - 1] = kFrameSeparator;
  const int32_t* skip = decoder.getSkipList();
  std::vector<int32_t> starts;
  int32_t p = kFrameHeaderWords;
  for (int n = 0; p < length && isBlockKind(blockKind(frame[p]));) {
    starts.push_back(p);
    const uint32_t kind = blockKind(frame[p]);
    const SubbandDescriptor& d = decoder.subbands[n];
    int32_t start = p;
    if (n == *skip) {
      ++skip;
    } else if (kind == kBlockEmpty) {
      for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x) decoder.set(n, x, y, 0);
      start = p + 1;
    } else if (kind != kBlockKeep) {
      const VlcBlockDecoder decode = kind == kBlockDetailLuma     ? vlcDecodeDetailA
                                     : kind == kBlockDetailChroma ? vlcDecodeDetailB
                                                                  : vlcDecodeLowpass;
      int32_t consumed;
      const uint32_t* end = decode(&frame[p], 24, d.coefficients, &consumed, d.width, d.height, (d.pitch - d.width) * 2,
                                   blockBinWidth(frame[p]));
      start = std::max(p, static_cast<int32_t>(end - frame.data()));
    }
    if (++n == kFrameBlockCount) break;
    p = findNextBlock(frame.data(), length, start);
    if (p < 0) break;
  }
  return starts;
}

// Every sample of every block's buffer, borders included, is the same in both decoders.
void expectSamePlanes(const PlaneDecoder& expected, const PlaneDecoder& actual) {
  for (int n = 0; n < kFrameBlockCount; ++n) {
    const SubbandDescriptor& d = expected.subbands[n];
    for (int32_t y = -4; y < d.height + 4; ++y)
      for (int32_t x = -4; x < d.pitch - 4; ++x)
        ASSERT_EQ(expected.at(n, x, y), actual.at(n, x, y)) << "block " << n << " at " << x << "," << y;
  }
}

// decodeFrame leaves exactly the planes of the one-by-one decode in `frame` (each in a buffer of
// exactly its length; checked under AddressSanitizer); returns the blocks reached.
std::vector<int32_t> expectDecodesOneByOne(const std::vector<uint32_t>& frame, int32_t width, int32_t height,
                                           int32_t scale) {
  PlaneDecoder expected(width, height, scale, 0), actual(width, height, scale, 0);
  std::vector<uint32_t> sequential = frame, paired = frame;
  const std::vector<int32_t> starts = decodeOneByOne(expected, sequential);
  actual.decodeTimedWithLength(paired.data(), static_cast<int32_t>(paired.size()), 2, nullptr, 0);
  EXPECT_EQ(sequential, paired);
  expectSamePlanes(expected, actual);
  return starts;
}

// Block 30's coded data holds a separator pair that its decoder reads through: 30 value codes of
// zero bits reach bit 20 of a word that ends with the start of the 16-bit code of a long run,
// whose last bits and 16 extra bits are the 1-bits of the next word (a run of 84,025 zeros, which
// only block 30's 360 x 288 plane holds); a word of a block kind or the end mark follows, then
// zero bits up to two 1-bit words. The block search from the descriptor finds that false pair; from
// the block's end, what follows: the packed blocks from 31 on, an end mark, or block 31 kept.
TEST(FixedPointDecoder, SeparatorPairInsideCodedData) {
  std::vector<uint32_t> packed = withSpareWords(packRandomFrame(kW, kH, 8, kFrameFirstField));
  PlaneDecoder layout(kW, kH, 0, kDecoderPlanesOnly);
  const std::vector<int32_t> packedStarts = decodeOneByOne(layout, packed);
  ASSERT_EQ(static_cast<size_t>(kFrameBlockCount), packedStarts.size());
  ASSERT_EQ(kBlockDetailLuma, blockKind(packed[packedStarts[30]]));
  enum Rest { kPackedBlocks, kEndMark, kKeptBlock };
  for (const uint32_t falseKind : {kBlockDetailLuma, kBlockLowChroma, kBlockKeep, kBlockEmpty, kBlockEndMark})
    for (const Rest rest : {kPackedBlocks, kEndMark, kKeptBlock}) {
      SCOPED_TRACE(testing::Message() << "false kind " << std::hex << falseKind << " rest " << rest);
      std::vector<uint32_t> frame(packed.begin(), packed.begin() + packedStarts[30]);
      const int32_t block30 = static_cast<int32_t>(frame.size());
      for (uint32_t w : {makeBlockDescriptor(kBlockDetailLuma, 32), 0u, 0xFFDu, kFrameSeparator, falseKind << 24, 0u,
                         0u, 0u, kFrameSeparator, kFrameSeparator})
        frame.push_back(w);
      if (rest == kEndMark) frame.insert(frame.end(), {kFrameSeparator, kBlockEndMark << 24});
      const int32_t block31 = static_cast<int32_t>(frame.size()) + 1;
      frame.insert(frame.end(), packed.begin() + packedStarts[31] - 1, packed.end() - 2);
      if (rest == kKeptBlock) frame[block31] = makeBlockDescriptor(kBlockKeep, 0);
      frame = withSpareWords(frame);

      const std::vector<int32_t> starts = expectDecodesOneByOne(frame, kW, kH, 0);
      if (rest == kEndMark) {
        EXPECT_EQ(31u, starts.size());
      } else {
        ASSERT_EQ(static_cast<size_t>(kFrameBlockCount), starts.size());
        EXPECT_EQ(block31, starts[31]);
      }
      EXPECT_EQ(falseKind == kBlockEndMark ? -1 : block30 + 4,
                findNextBlock(frame.data(), static_cast<int32_t>(frame.size()), block30));
    }
}

// Packed frames at every scale, whole, cut short, with flipped bits and stray separators: decodeFrame
// reaches, decodes, clears and skips the same blocks with the same results as the one-by-one decode.
TEST(FixedPointDecoder, DecodesLikeOneBlockAfterAnother) {
  const std::vector<uint32_t> good = packRandomFrame(176, 144, 9, kFrameFirstField);
  uint32_t state = 31;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int trial = 0; trial < 240; ++trial) {
    const int32_t scale = trial % 6;
    std::vector<uint32_t> frame = good;
    if (trial >= 12) {
      frame.resize(std::max<size_t>(8, frame.size() - next() % (frame.size() / 4)));
      for (int k = static_cast<int>(next() % 5); k > 0; --k)
        frame[5 + next() % (frame.size() - 5)] ^= 1u << (next() % 32);
      for (int k = static_cast<int>(next() % 4); k > 0; --k) {
        const size_t at = 5 + next() % (frame.size() - 6);
        frame[at] = kFrameSeparator;
        if (next() % 2) frame[at + 1] = (0x81u + next() % 5) << 24 | (next() & 0xFFFFFFu);
      }
    }
    if (trial % 2 == 1) frame = withSpareWords(frame);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " scale " << scale << " words " << frame.size());
    expectDecodesOneByOne(frame, 176, 144, scale);
  }
}

TEST(FixedPointDecoder, DefaultLengthWritesTheEndWords) {
  for (uint32_t flags : {0u, kDecoderNoEndWords}) {
    SCOPED_TRACE(flags);
    std::vector<uint32_t> chunk(kDefaultFrameWords, 0x12121212u);
    const std::vector<uint32_t> frame = packRandomFrame(352, 288, 5, kFrameFirstField);
    std::copy(frame.begin(), frame.end(), chunk.begin());
    PlaneDecoder decoder(352, 288, 0, flags);
    decoder.decodeTimed(chunk.data(), 2, nullptr, 0);
    const uint32_t expected = flags == 0 ? 0xFFFFFFFFu : 0x12121212u;
    EXPECT_EQ(expected, chunk[32757]);
    EXPECT_EQ(expected, chunk[32758]);
  }
}

TEST(FixedPointDecoder, PackFlags) {
  std::vector<uint32_t> frame(64, 0xABABABABu);
  PlaneDecoder silent(kW, kH, 0, kDecoderNoPacking);
  EXPECT_EQ(0, silent.encodeInto(frame.data(), 2, nullptr, 0));
  EXPECT_EQ(1, silent.analyses);
  for (uint32_t w : frame) EXPECT_EQ(0xABABABABu, w);
  PlaneDecoder planesOnly(kW, kH, 5, kDecoderPlanesOnly | kDecoderNoPacking);
  planesOnly.encodeInto(frame.data(), 2, nullptr, 0);
  EXPECT_EQ(0, planesOnly.analyses);
}

// Mutated and truncated frames in exactly sized buffers: errors or partial pictures, never a
// read or write outside the frame or a plane (checked under AddressSanitizer).
TEST(FixedPointDecoder, MutatedFramesStayInBounds) {
  const std::vector<uint32_t> good = packRandomFrame(176, 144, 6, kFrameFirstField);
  uint32_t state = 99;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<uint32_t> frame(good.begin(), good.begin() + 2 + next() % (good.size() - 1));
    for (int k = 0; k < 4; ++k) frame[next() % frame.size()] ^= 1u << (next() % 32);
    if (trial % 3 == 0) frame[5 + next() % (frame.size() > 6 ? frame.size() - 5 : 1) % frame.size()] = 0xFFFFFFFFu;
    std::vector<uint32_t> copy = frame;
    PlaneDecoder decoder(176, 144, static_cast<int32_t>(next() % 6), 0);
    decoder.decodeTimedWithLength(frame.data(), static_cast<int32_t>(frame.size()), 2, nullptr, 0);
    try {
      decoder.parseOnly(copy.data(), static_cast<int32_t>(copy.size()), 2, nullptr, 0);
    } catch (JError* error) {
      delete error;
    }
  }
}

// Quality sets the pairs of the rate controller's table; a byte budget makes every packed frame
// steer the quality; without a budget packing changes neither.
TEST(FixedPointDecoder, QualityAndBandwidth) {
  PlaneDecoder decoder(352, 288, 0, kDecoderPlanesOnly);
  EXPECT_EQ(0, decoder.setQuality(20));
  const QuantiserPair coarse = decoder.quantiserPairs[30];
  EXPECT_EQ(20, decoder.setQuality(90));
  EXPECT_LT(decoder.quantiserPairs[30].binWidth, coarse.binWidth);
  EXPECT_EQ(90, decoder.getQuality());

  std::vector<uint32_t> frame(352 * 288, 0);
  for (int n = 0; n < kFrameBlockCount; ++n)
    for (int32_t y = 0; y < decoder.subbands[n].height; ++y)
      for (int32_t x = 0; x < decoder.subbands[n].width; ++x)
        decoder.set(n, x, y, static_cast<int16_t>((x * 7 + y * 3) % 23 - 11));
  const QuantiserPair before = decoder.quantiserPairs[30];
  decoder.encodeInto(frame.data(), 2, nullptr, 0);
  EXPECT_EQ(90, decoder.getQuality());
  EXPECT_EQ(before.binWidth, decoder.quantiserPairs[30].binWidth);

  EXPECT_EQ(0, decoder.setBandwidth(2000));
  EXPECT_EQ(2000, decoder.setBandwidth(1000));
  const int32_t words = decoder.encodeInto(frame.data(), 2, nullptr, 0);
  ASSERT_GT(4 * words, 1000);  // far over budget: the controller goes coarser
  EXPECT_LT(decoder.getQuality(), 90);
}

TEST(FixedPointDecoder, ProcessorFlagsFromTheFeatureWord) {
  const struct {
    uint32_t features, flags;
  } cases[] = {
      {0, 0},
      {kCpuFeatureCmov | kCpuFeatureMmx, kDecoderCmov | kDecoderMmx},
      {kCpuFeatureSse | kCpuFeatureFpu, kDecoderSse},
  };
  for (const auto& c : cases) {
    CpuIdAnswers answers{1, "GenuineTest!", 0x6F0, c.features};
    kvtest::forceCpuIdAnswers(&answers);
    PlaneDecoder decoder(352, 288, 0, 0x3);
    char vendor[13];
    uint32_t signature = 0, features = 0;
    EXPECT_EQ(0, readCpuId(vendor, &signature, &features));
    kvtest::forceCpuIdAnswers(nullptr);
    EXPECT_STREQ("GenuineTest!", vendor);
    EXPECT_EQ(0x6F0u, signature);
    EXPECT_EQ(c.features, features);
    EXPECT_EQ(c.flags | 0x3, decoder.flags()) << c.features;
  }
}

TEST(FixedPointDecoder, TextControl) {
  PlaneDecoder decoder(kW, kH, 0, 0);
  char reply[32] = "unchanged";
  const struct {
    const char* command;
    int32_t result;
  } cases[] = {{"FixedPointDecoder.flags=3", -3}, {"FixedPointDecoder.flags?", -3}, {"Decoder.parity?", -3},
               {"FixedPointDecoderX.flags?", -5}, {"MMXDecoder_zest.flags=1", -3},  {"FixedPointDecoder.flags", -5}};
  for (const auto& c : cases) EXPECT_EQ(c.result, decoder.control(c.command, reply, sizeof reply)) << c.command;
  EXPECT_STREQ("unchanged", reply);
}

TEST(FixedPointDecoder, InterfaceDefaults) {
  PlaneDecoder decoder(kW, kH, 0, 0x3);
  EXPECT_FALSE(decoder.supportsSecondOutput());
  EXPECT_EQ(0, decoder.getCurrentOutput());
  uint8_t a[4], b[4];
  decoder.setOutputs(a, b, 99, 3);
  EXPECT_EQ(a, decoder.getOutputBuffer());
  EXPECT_EQ(99, decoder.getLinePitch());
  EXPECT_EQ(3u, decoder.getFrameBufferType());
  decoder.setOutputBuffers(b, a);
  EXPECT_EQ(b, decoder.getOutputBuffer());
  EXPECT_EQ(kFrameFirstField, decoder.getFrameType());
  EXPECT_EQ(0x3u, decoder.flags() & 0x3);
}

}  // namespace
