// Block entropy decoders: fixed blocks of known meaning, reconstruction, stops and bounds.
#include "kvapi/kvcodec/entropy/VlcDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "kvapi/kvcodec/entropy/VlcTables.h"
#include "tests/kvapi/kvcodec/entropy/VlcReferenceDecoder.h"

namespace {

// Coded words with a guard word before the descriptor, so the result may point one word before it.
struct Coded {
  explicit Coded(std::vector<uint32_t> data) : words{0x5A5A5A5Au} {
    words.insert(words.end(), data.begin(), data.end());
  }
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
      const bool inRegion =
          i < static_cast<size_t>(width + gap) * height && static_cast<int32_t>(i % (width + gap)) < width;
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
  const struct {
    int32_t level, binwidth;
    int16_t coefficient;
  } cases[] = {{1, 16, 1},   {-1, 16, -2}, {2, 16, 2},        {-2, 16, -3},
               {5, 0, 0},    {-5, 0, 0},   {35067, 32, 4599}, {-35067, 32, static_cast<int16_t>(-70135 + 65536)},
               {3, -16, -4}, {1, 842, 78}};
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

// Zero bits are a stream of 2-bit value codes in every table. A plane filled by one of them stops
// there and reads no word past the one after the stop position, whatever follows it in the
// window: each buffer ends at that word (checked under AddressSanitizer).
TEST(VlcDecode, FullPlaneReadsNoFurther) {
  for (VlcBlockDecoder decode : {vlcDecodeLowpass, vlcDecodeDetailA, vlcDecodeDetailB}) {
    for (int32_t startBit = 0; startBit < 32; ++startBit) {
      for (int32_t count : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "start " << startBit << " values " << count);
        const int32_t stopWord = (startBit + 2 * count) / 32;
        const std::vector<uint32_t> words(static_cast<size_t>(stopWord) + 3, 0);  // a word before the descriptor
        int16_t plane[3];
        int32_t consumed = -1;
        const uint32_t* end = decode(words.data() + 1, startBit, plane, &consumed, count, 1, 0, 16);
        EXPECT_EQ(count, consumed);
        EXPECT_EQ(stopWord - 1, end - (words.data() + 1));
      }
    }
  }
}

// A bit string built most significant bit first.
class BitString {
 public:
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (m_bits % 32 == 0) words.push_back(0);
      words.back() |= ((value >> i) & 1u) << (31 - m_bits % 32);
      ++m_bits;
    }
  }
  std::vector<uint32_t> words;

 private:
  int64_t m_bits = 0;
};

int extraBitsOf(VlcTableId id, int symbol) {
  if (id == vlcTable0) {
    const int bits[5] = {8, 12, 4, 8, 12};
    return symbol < 5 ? bits[symbol] : symbol == 128 ? 16 : 0;
  }
  const int runBits[12] = {16, 14, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  return symbol >= 239 && symbol <= 250 ? runBits[symbol - 239] : symbol == 255 ? 10 : symbol == 254 ? 14 : 0;
}

// A pseudo-random generator for the stream tests.
struct Lcg {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  uint32_t below(uint32_t n) { return (next() >> 8) % n; }
};

// Codes of `id` with random extra bits from bit `startBit` on (some symbols drawn by frequency of
// short codes, some uniformly, so escapes and long runs occur), mixed with raw random words and
// end markers, then two 0xFFFFFFFF words; a word before the descriptor.
std::vector<uint32_t> randomStream(VlcTableId id, int32_t startBit, int32_t symbols, Lcg& r) {
  VlcEntry entries[256];
  const int count = vlcEntryList(id, entries);
  BitString bits;
  bits.put(r.next(), startBit);
  const int rawEvery = static_cast<int>(r.below(4));  // 0: no raw words
  for (int32_t i = 0; i < symbols; ++i) {
    if (rawEvery != 0 && r.below(40 * rawEvery) == 0) {
      bits.put(r.next(), 32);
      continue;
    }
    if (r.below(500) == 0) bits.put(0xFFFF, 16);
    const VlcEntry& e =
        r.below(2) ? entries[std::min<uint32_t>(r.below(count), r.below(count))] : entries[r.below(count)];
    bits.put(e.code, e.length);
    if (const int extra = extraBitsOf(id, e.symbol)) bits.put(r.next(), extra);
  }
  std::vector<uint32_t> data{0x5A5A5A5Au};
  data.insert(data.end(), bits.words.begin(), bits.words.end());
  data.insert(data.end(), 2, 0xFFFFFFFFu);
  return data;
}

struct Decoder {
  VlcTableId id;
  VlcBlockDecoder decode;
};
constexpr Decoder kDecoders[] = {
    {vlcTable0, vlcDecodeLowpass}, {vlcTable1l, vlcDecodeDetailA}, {vlcTable1c, vlcDecodeDetailB}};

// Bin widths of descriptors, and wider ones.
int32_t randomBinwidth(int trial, Lcg& r) {
  return trial % 8 == 0   ? static_cast<int16_t>(r.next() >> 16)
         : trial % 8 == 4 ? static_cast<int32_t>(r.next())  // beyond what a descriptor holds
                          : 16 + static_cast<int32_t>(r.below(900));
}

// Streams from randomStream, from a random start bit, into planes of many sizes and row gaps.
// Each decoder must match the plain decoder in every sample, the consumed count and the result,
// reading nothing past the word after the one holding its stop position: the buffer ends there
// (checked under AddressSanitizer).
TEST(VlcDecode, MatchesThePlainDecoderOnRandomStreams) {
  const std::pair<int32_t, int32_t> realSizes[] = {{360, 144}, {180, 144}, {180, 72}, {90, 36}, {45, 18}, {23, 9}};
  Lcg r{2024};
  for (int trial = 0; trial < 1500; ++trial) {
    const Decoder& d = kDecoders[trial % 3];
    int32_t width = 1 + static_cast<int32_t>(r.below(400));
    int32_t height = 1 + static_cast<int32_t>(r.below(3000 / width + 1));
    if (trial % 10 == 0) std::tie(width, height) = realSizes[r.below(6)];
    const int32_t gap = static_cast<int32_t>(r.below(10));
    const int32_t startBit = static_cast<int32_t>(r.below(32));
    const int32_t binwidth = randomBinwidth(trial, r);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " table " << d.id << " " << width << "x" << height
                                    << " gap " << gap << " start " << startBit << " binwidth " << binwidth);
    const std::vector<uint32_t> data =
        randomStream(d.id, startBit, static_cast<int32_t>(r.below(static_cast<uint32_t>(width * height) * 2 + 8)), r);

    GuardedPlane expected(width, height, gap);
    const vlcref::Decoded want = vlcref::referenceDecode(d.id, data.data() + 1, startBit, expected.samples.data(),
                                                         width, height, gap * 2, binwidth);
    const ptrdiff_t wantEnd = want.result - (data.data() + 1);
    ASSERT_LE(want.highestWordRead, wantEnd + 2);
    const std::vector<uint32_t> exact(data.begin(), data.begin() + std::min<ptrdiff_t>(data.size(), wantEnd + 4));

    GuardedPlane plane(width, height, gap);
    int32_t consumed = -1;
    const uint32_t* end =
        d.decode(exact.data() + 1, startBit, plane.samples.data(), &consumed, width, height, gap * 2, binwidth);
    ASSERT_EQ(want.consumed, consumed);
    ASSERT_EQ(wantEnd, end - (exact.data() + 1));
    ASSERT_EQ(expected.samples, plane.samples);
  }
}

// Two blocks decoded together give exactly what each decoder gives alone, for every pair of code
// tables: streams of any length (one block may end long before the other, by an end marker or a
// full plane), different bin widths and start bits, each in a buffer that ends at the last word
// its decoder may read (checked under AddressSanitizer).
TEST(VlcDecode, TogetherMatchesEachAlone) {
  Lcg r{77};
  struct Block {
    std::vector<uint32_t> words;
    GuardedPlane plane, alone;
    VlcBlockJob job;
    int32_t consumed;
    const uint32_t* result;
  };
  auto makeBlock = [&](const Decoder& d, int trial) {
    const int32_t width = 1 + static_cast<int32_t>(r.below(200)), height = 1 + static_cast<int32_t>(r.below(40));
    const int32_t gap = static_cast<int32_t>(r.below(6)), startBit = static_cast<int32_t>(r.below(32));
    const int32_t binwidth = randomBinwidth(trial + static_cast<int>(r.below(8)), r);
    // From a few symbols to twice what fills the plane.
    const uint32_t most = static_cast<uint32_t>(width * height) * (r.below(3) == 0 ? 2 : 1) + 8;
    const std::vector<uint32_t> stream = randomStream(d.id, startBit, static_cast<int32_t>(r.below(most)), r);
    Block b{{}, GuardedPlane(width, height, gap), GuardedPlane(width, height, gap), {}, -1, nullptr};
    const ptrdiff_t end =
        d.decode(stream.data() + 1, startBit, b.alone.samples.data(), &b.consumed, width, height, gap * 2, binwidth) -
        stream.data();
    // The buffer ends at the last word the decoder may read.
    b.words.assign(stream.begin(), stream.begin() + std::min<ptrdiff_t>(stream.size(), end + 3));
    b.result = b.words.data() + end;
    b.job = {d.id, b.words.data() + 1, startBit, b.plane.samples.data(), width, height, gap * 2, binwidth, -1, nullptr};
    return b;
  };
  for (int trial = 0; trial < 900; ++trial) {
    const Decoder& first = kDecoders[trial % 3];
    const Decoder& second = kDecoders[trial / 3 % 3];
    SCOPED_TRACE(testing::Message() << "trial " << trial << " tables " << first.id << " " << second.id);
    Block a = makeBlock(first, trial), b = makeBlock(second, trial);
    vlcDecodeTogether(a.job, b.job);
    for (const Block* x : {&a, &b}) {
      EXPECT_EQ(x->consumed, x->job.consumed);
      EXPECT_EQ(x->result, x->job.result);
      ASSERT_EQ(x->alone.samples, x->plane.samples);
    }
  }
}

// Where decoding with `id` from bit `bit` of `words` stops: the first symbol boundary that sees
// sixteen 1-bits or follows the end symbol 253, or the first one at or past bit `limit`.
int64_t stopOrLimit(VlcTableId id, const uint32_t* words, int64_t bit, int64_t limit) {
  static const vlcref::CanonicalCode codes[3] = {vlcref::CanonicalCode(vlcTable0), vlcref::CanonicalCode(vlcTable1l),
                                                 vlcref::CanonicalCode(vlcTable1c)};
  vlcref::BitReader in(words, bit);
  while (in.bit() < limit && in.peek(16) != 0xFFFFu) {
    const int symbol = codes[id].read(in);
    if (id != vlcTable0 && symbol == kDetailEndSymbol) break;
    if (const int extra = extraBitsOf(id, symbol)) in.take(extra);
  }
  return in.bit();
}

// vlcSeparatorMayBeCrossed holds exactly for the words after which a decoder, started at some bit
// of the word, reads past bit 16 of a following 0xFFFFFFFF word. Half of the words end with the
// start of a code (the rest of a short code followed by random bits), half with 1-bits.
TEST(VlcDecode, SeparatorCrossingByTheWordBefore) {
  Lcg r{5};
  int crossings = 0;
  for (const Decoder& d : kDecoders) {
    VlcEntry entries[256];
    const int count = vlcEntryList(d.id, entries);
    for (int trial = 0; trial < 3000; ++trial) {
      uint32_t word = r.next();
      if (trial % 2 == 0) {
        const VlcEntry& e = entries[r.below(count)];
        const int tail = 1 + static_cast<int>(r.below(15));
        const uint32_t mask = (1u << tail) - 1;
        const uint32_t start = e.length >= tail ? e.code >> (e.length - tail) : e.code << (tail - e.length);
        word = e.length >= tail ? (word & ~mask) | start : (word & ~(mask & ~(mask >> e.length))) | start;
      } else {
        word |= static_cast<uint32_t>((uint64_t{1} << r.below(17)) - 1);
      }
      const uint32_t words[] = {word, 0xFFFFFFFFu, 0x84000000u | (r.next() >> 8), 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
      SCOPED_TRACE(testing::Message() << "table " << d.id << " word " << std::hex << word);
      bool crossed = false;
      for (int64_t bit = 0; bit < 32; ++bit) crossed |= stopOrLimit(d.id, words, bit, 32 + 17) >= 32 + 17;
      ASSERT_EQ(crossed, vlcSeparatorMayBeCrossed(d.id, word));
      crossings += crossed;
    }
  }
  EXPECT_GT(crossings, 5);
}

}  // namespace
