// Coefficient packers: the code tables, exact block bit strings, runs, escapes and isolation.
#include "kvapi/kvcodec/kernels/PackCoefficients.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvcodec/kernels/CoefficientCodes.h"

namespace kvkernels {
namespace {

using PackFn = uint32_t (*)(uint32_t*, uint32_t, const int16_t*, uint32_t, uint32_t, uint32_t);

std::string CodeBits(const CoefficientCodeTable& table, int symbol) {
  const uint32_t entry = table.entry[symbol];
  std::string bits;
  for (int i = CoefficientCodeTable::Length(entry) - 1; i >= 0; --i)
    bits += ((CoefficientCodeTable::Code(entry) >> i) & 1) ? '1' : '0';
  return bits;
}

// A block surrounded by zero samples, so border neighbours read as 0.
struct Block {
  static constexpr uint32_t kPad = 2;
  Block(uint32_t width, uint32_t rows, std::vector<int16_t> values)
      : width(width), rows(rows), pitch(width + 2 * kPad), samples(pitch * (rows + 2 * kPad), 0) {
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < width; ++x) samples[(y + kPad) * pitch + x + kPad] = values[y * width + x];
  }
  const int16_t* origin() const { return samples.data() + kPad * pitch + kPad; }
  std::vector<uint32_t> Pack(PackFn fn, uint32_t header) const {
    std::vector<uint32_t> words(width * rows + 2, 0xA5A5A5A5u);
    words[0] = header;
    const uint32_t count = fn(words.data(), 24, origin(), width, rows, pitch);
    EXPECT_LT(count, words.size());
    words.resize(count);
    return words;
  }
  uint32_t width, rows, pitch;
  std::vector<int16_t> samples;
};

TEST(CoefficientCodes, ExampleCodes) {
  const struct {
    const CoefficientCodeTable& table;
    int symbol;
    const char* bits;
  } cases[] = {
      {LowBandCodeTable(), 127, "00"},     {LowBandCodeTable(), 129, "010"},     {LowBandCodeTable(), 252, "011"},
      {LowBandCodeTable(), 133, "110110"}, {LowBandCodeTable(), 254, "111000"},  {LumaDetailCodeTable(), 31, "00"},
      {LumaDetailCodeTable(), 33, "01"},   {LumaDetailCodeTable(), 65, "100"},   {ChromaDetailCodeTable(), 31, "00"},
      {ChromaDetailCodeTable(), 33, "01"}, {ChromaDetailCodeTable(), 65, "1010"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(c.bits, CodeBits(c.table, c.symbol));
  }
}

// The fill and the separator rely on no code being sixteen 1-bits; every code must be a prefix of
// no other (Kraft sum at most 1 with the all-ones pattern left free).
TEST(CoefficientCodes, PrefixFreeAndAllOnesUnassigned) {
  for (const CoefficientCodeTable* table : {&LowBandCodeTable(), &LumaDetailCodeTable(), &ChromaDetailCodeTable()}) {
    uint64_t kraft = 0;  // in units of 2^-16
    for (uint32_t entry : table->entry) {
      if (entry == 0) continue;
      const int length = CoefficientCodeTable::Length(entry);
      kraft += uint64_t{1} << (16 - length);
      EXPECT_NE((1u << length) - 1, CoefficientCodeTable::Code(entry)) << "all-ones code";
    }
    EXPECT_LT(kraft, uint64_t{1} << 16);
  }
}

TEST(PackCoefficients, WorkedBlocks) {
  const struct {
    const char* name;
    PackFn fn;
    uint32_t header, width, rows;
    std::vector<int16_t> values;
    std::vector<uint32_t> words;
  } cases[] = {
      {"low 2x2 lone 5", packCoefficients1, 0x82001000, 2, 2, {0, 0, 0, 5}, {0x820010E3, 0x6FFFFFFF}},
      {"luma isolated +1", packCoefficients2, 0x84001000, 3, 1, {0, 1, 0}, {0x840010C7}},
      {"luma +1 -1", packCoefficients2, 0x84001000, 2, 1, {1, -1}, {0x8400104F}},
      // 0 then 8 ones: run of 1 (100), then eight +1 (01 each) = 19 bits after the header's 24.
      {"chroma run 1 then values",
       packCoefficients3,
       0x83000000,
       9,
       1,
       {0, 1, 1, 1, 1, 1, 1, 1, 1},
       {0x830000A5, 0x555FFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.words, Block(c.width, c.rows, c.values).Pack(c.fn, c.header));
  }
}

TEST(PackCoefficients, BuildsFourToSixWriteTheSameBits) {
  std::vector<int16_t> values(37 * 5);
  uint32_t seed = 7;
  for (auto& v : values) {
    seed = seed * 1103515245u + 12345u;
    const int r = static_cast<int>((seed >> 16) % 41);
    v = static_cast<int16_t>(r < 20 ? 0 : r < 30 ? (r - 25) : (r - 30) * 900 - 4500);
  }
  const Block block(37, 5, values);
  EXPECT_EQ(block.Pack(packCoefficients1, 0x81000000), block.Pack(packCoefficients4, 0x81000000));
  EXPECT_EQ(block.Pack(packCoefficients2, 0x84000000), block.Pack(packCoefficients5, 0x84000000));
  EXPECT_EQ(block.Pack(packCoefficients3, 0x83000000), block.Pack(packCoefficients6, 0x83000000));
}

TEST(PackCoefficients, LongZeroRunsUseRepeatedMaximalEscapes) {
  const Block block(300, 300, std::vector<int16_t>(90000, 0));
  // Luma: escape 239 (16-bit code) + 65535, then escape 240 (13-bit code) + 5975 in 14 bits.
  const std::vector<uint32_t> luma = block.Pack(packCoefficients2, 0x84000000);
  ASSERT_EQ(3u, luma.size());
  const uint32_t code239 = CoefficientCodeTable::Code(LumaDetailCodeTable().entry[239]);
  EXPECT_EQ(code239 >> 8, luma[0] & 0xFF);
  // Low band: twenty escapes of 4372 and one escape 4 of 2560, 28 bits each.
  EXPECT_EQ(20u, block.Pack(packCoefficients1, 0x81000000).size());
}

// A block whose codes end on a word boundary gets no fill and a count without a partial word.
TEST(PackCoefficients, ExactWordBoundaryHasNoFill) {
  // Luma detail: four +1 side by side (not isolated), 2 bits each = 8 bits after 24.
  const Block block(4, 1, {1, 1, 1, 1});
  std::vector<uint32_t> words(4, 0);
  words[0] = 0x84001000;
  EXPECT_EQ(1u, packCoefficients2(words.data(), 24, block.origin(), 4, 1, block.pitch));
  EXPECT_EQ(0x84001055u, words[0]);
  EXPECT_EQ(0xFFFFFFFFu, words[1]);  // scratch after the block
}

// Decodes one block back to samples with the same code tables: every value, escape and run must
// survive (detail packers: after isolated +-1 are dropped and values clamped to +-8736).
class BlockReader {
 public:
  BlockReader(const std::vector<uint32_t>& words, const CoefficientCodeTable& table) : m_words(words), m_table(table) {}
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++m_pos) v = (v << 1) | ((m_words[m_pos / 32] >> (31 - m_pos % 32)) & 1);
    return v;
  }
  int Symbol() {
    uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
      code = (code << 1) | Bits(1);
      for (int s = 0; s < 256; ++s) {
        const uint32_t e = m_table.entry[s];
        if (e != 0 && CoefficientCodeTable::Length(e) == length && CoefficientCodeTable::Code(e) == code) return s;
      }
    }
    return -1;
  }
  int32_t Signed(int n, int32_t base) {
    int32_t x = static_cast<int32_t>(Bits(n));
    if (x >= (1 << (n - 1))) x -= 1 << n;
    return x >= 0 ? x + base : x - base + 1;
  }
  size_t m_pos = 24;

 private:
  const std::vector<uint32_t>& m_words;
  const CoefficientCodeTable& m_table;
};

std::vector<int16_t> DecodeLowBand(const std::vector<uint32_t>& words, size_t count) {
  BlockReader in(words, LowBandCodeTable());
  std::vector<int16_t> out;
  while (out.size() < count) {
    const int s = in.Symbol();
    int32_t run = 0;
    if (s >= 252)
      run = s - 251;
    else if (s == 2)
      run = static_cast<int32_t>(in.Bits(4)) + 5;
    else if (s == 3)
      run = static_cast<int32_t>(in.Bits(8)) + 21;
    else if (s == 4)
      run = static_cast<int32_t>(in.Bits(12)) + 277;
    else if (s == 0)
      out.push_back(static_cast<int16_t>(in.Signed(8, 124)));
    else if (s == 1)
      out.push_back(static_cast<int16_t>(in.Signed(12, 252)));
    else if (s == 128)
      out.push_back(static_cast<int16_t>(in.Signed(16, 2300)));
    else
      out.push_back(static_cast<int16_t>(s - 128));
    out.insert(out.end(), static_cast<size_t>(run), 0);
  }
  return out;
}

std::vector<int16_t> DecodeDetail(const std::vector<uint32_t>& words, const CoefficientCodeTable& table, size_t count) {
  static const struct {
    int symbol, bits, base;
  } kRuns[] = {{250, 1, 60},  {249, 2, 62},  {248, 3, 66},  {247, 4, 74},    {246, 5, 90},    {245, 6, 122},
               {244, 7, 186}, {243, 8, 314}, {242, 9, 570}, {241, 10, 1082}, {240, 14, 2106}, {239, 16, 18490}};
  BlockReader in(words, table);
  std::vector<int16_t> out;
  while (out.size() < count) {
    const int s = in.Symbol();
    int32_t run = 0;
    if (s >= 65 && s <= 123)
      run = s - 64;
    else if (s == 255)
      out.push_back(static_cast<int16_t>(in.Signed(10, 33)));
    else if (s == 254)
      out.push_back(static_cast<int16_t>(in.Signed(14, 545)));
    else if (s >= 0 && s <= 64)
      out.push_back(static_cast<int16_t>(s - 32));
    else
      for (const auto& r : kRuns)
        if (r.symbol == s) run = static_cast<int32_t>(in.Bits(r.bits)) + r.base;
    EXPECT_TRUE(s >= 0 && s != 253) << "bad symbol " << s;
    if (s < 0) return out;
    out.insert(out.end(), static_cast<size_t>(run), 0);
  }
  return out;
}

TEST(PackCoefficients, EveryValueAndRunRangeDecodesBack) {
  // Values at every escape boundary and runs crossing row ends at every run-range boundary.
  const int16_t values[] = {1,     -1,     123, -123, 124, -124, 251, -251, 252, -252, 2299, -2299, 2300, -2300,
                            32767, -32768, 32,  -32,  33,  -33,  544, -544, 545, -545, 8736, -8736, 8737, -9000};
  const int runs[] = {1, 4, 5, 20, 21, 276, 277, 4372, 4373, 59, 60, 61, 62, 185, 2105, 2106, 18489, 18490};
  std::vector<int16_t> samples;
  for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
    samples.insert(samples.end(), static_cast<size_t>(runs[i % (sizeof(runs) / sizeof(runs[0]))]), 0);
    samples.push_back(values[i]);
    samples.push_back(values[i]);  // a neighbour, so no +-1 counts as isolated
  }
  samples.insert(samples.end(), 90000, 0);  // a run that ends the block, longer than one escape
  const uint32_t width = 97;
  samples.resize((samples.size() + width - 1) / width * width, 0);
  const Block block(width, static_cast<uint32_t>(samples.size() / width), samples);

  EXPECT_EQ(samples, DecodeLowBand(block.Pack(packCoefficients1, 0x81000000), samples.size()));

  std::vector<int16_t> clamped = samples;
  for (auto& v : clamped) v = static_cast<int16_t>(v > 8736 ? 8736 : v < -8736 ? -8736 : v);
  EXPECT_EQ(clamped, DecodeDetail(block.Pack(packCoefficients2, 0x84000000), LumaDetailCodeTable(), samples.size()));
  EXPECT_EQ(clamped, DecodeDetail(block.Pack(packCoefficients3, 0x83000000), ChromaDetailCodeTable(), samples.size()));
}

// Isolation looks at the plane's memory, not only the block: a neighbour outside the block keeps a
// +-1 alive; diagonal neighbours do not.
TEST(PackCoefficients, IsolatedOnesLookAcrossTheBlockBorder) {
  Block lone(1, 1, {1});
  EXPECT_EQ(std::vector<uint32_t>{0x8400109F}, lone.Pack(packCoefficients2, 0x84001000));  // run 1: 100, fill
  Block above = lone;
  above.samples[(Block::kPad - 1) * above.pitch + Block::kPad] = 5;                         // sample above the block
  EXPECT_EQ(std::vector<uint32_t>{0x8400107F}, above.Pack(packCoefficients2, 0x84001000));  // +1: 01
  Block diagonal = lone;
  diagonal.samples[(Block::kPad - 1) * diagonal.pitch + Block::kPad + 1] = 5;
  EXPECT_EQ(std::vector<uint32_t>{0x8400109F}, diagonal.Pack(packCoefficients2, 0x84001000));
  // The low-band packer keeps every +-1.
  EXPECT_EQ(std::vector<uint32_t>{0x8200105F}, lone.Pack(packCoefficients1, 0x82001000));  // 010
}

}  // namespace
}  // namespace kvkernels
