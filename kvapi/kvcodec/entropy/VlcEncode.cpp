// VlcEncode.cpp - symbol choice for runs and levels, and the bit writer.
#include "kvapi/kvcodec/entropy/VlcEncode.h"

#include <cstdio>

#include "kvapi/kvcodec/entropy/VlcTables.h"

namespace {

// A symbol's extra bits after its code; `extraCount` 0 for none.
struct Symbol {
  int symbol;
  uint32_t extra;
  uint32_t extraCount;
};

// A zero-run escape: run lengths base .. base + 2^bits - 1.
struct RunRange {
  int symbol;
  int32_t base;
  uint32_t bits;
};

// The ranges ascend without gaps: 5..20, 21..276 and 277..4372; escapedRun relies on that order.
constexpr RunRange kLowpassRuns[] = {{2, 5, 4}, {3, 21, 8}, {4, 277, 12}};
constexpr int32_t kLowpassMaxRun = 4372;

constexpr RunRange kDetailRuns[] = {{250, 60, 1},  {249, 62, 2},    {248, 66, 3},    {247, 74, 4},
                                    {246, 90, 5},  {245, 122, 6},   {244, 186, 7},   {243, 314, 8},
                                    {242, 570, 9}, {241, 1082, 10}, {240, 2106, 14}, {239, 18490, 16}};
// The last range's end: 18490 + 65535.
constexpr int32_t kDetailMaxRun = 84025;
// The widest escape has 14 signed bits from base 545, so 545 + 8191 = 8736.
constexpr int32_t kDetailMaxLevel = 8736;

class SymbolWriter {
 public:
  SymbolWriter(uint32_t* words, uint32_t position, VlcTableId table)
      : m_words(words), m_position(position), m_codes(vlcCodePairs(table)) {}

  // Packs code and extra bits left-aligned into one word, so together they must fit 32 bits. The
  // symbol must have a code, since lcode 0 would shift by 32.
  void put(Symbol s) {
    const VlcCodePair code = m_codes[s.symbol];
    uint32_t bits = code.ccode << (32 - code.lcode);
    // The mask cuts a negative escaped level, held as 32-bit two's complement, to its field width.
    if (s.extraCount != 0) bits |= (s.extra & (~0u >> (32 - s.extraCount))) << (32 - code.lcode - s.extraCount);
    putBits(m_words, m_position, bits);
    m_position += code.lcode + s.extraCount;
  }

  // The terminating ones, then the count of words up to the position.
  uint32_t finish() {
    putBits(m_words, m_position, 0xFFFFFFFFu);
    // Rounds up: position 32 gives 1 word, 33 gives 2.
    return (m_position + 31) / 32;
  }

 private:
  uint32_t* m_words;
  uint32_t m_position;
  const VlcCodePair* m_codes;
};

// Takes the first range that ends beyond the run: 100 in kLowpassRuns gives symbol 3 with extra
// 79. Callers split longer runs first, so the final return is not reached from them.
Symbol escapedRun(const RunRange* ranges, int count, int32_t run) {
  for (int i = 0; i < count; ++i)
    if (run < ranges[i].base + (1 << ranges[i].bits))
      return {ranges[i].symbol, static_cast<uint32_t>(run - ranges[i].base), ranges[i].bits};
  return {ranges[count - 1].symbol, (1u << ranges[count - 1].bits) - 1, ranges[count - 1].bits};
}

void writeLowpassRun(SymbolWriter& out, int32_t run) {
  // A remainder of at least 1 is left after splitting: 5000 becomes 4372 and 628, the latter
  // symbol 4 with extra 351.
  for (; run > kLowpassMaxRun; run -= kLowpassMaxRun) out.put({4, 4095, 12});
  if (run == 0) return;
  if (run <= 4) return out.put({run + 251, 0, 0});
  out.put(escapedRun(kLowpassRuns, 3, run));
}

void writeDetailRun(SymbolWriter& out, int32_t run) {
  for (; run > kDetailMaxRun; run -= kDetailMaxRun) out.put({239, 65535, 16});
  if (run == 0) return;
  // Lengths 1..59 are symbols 65..123, without extra bits.
  if (run <= 59) return out.put({run + 64, 0, 0});
  out.put(escapedRun(kDetailRuns, 12, run));
}

// An escaped level: x = v - base for v > 0, v + base - 1 for v < 0.
Symbol escapedLevel(int symbol, int32_t v, int32_t base, uint32_t bits) {
  // Positive levels start at x = 0 and negative ones at -1, which uses the whole signed field.
  // With base 124, 130 gives 6 and -130 gives -7.
  return {symbol, static_cast<uint32_t>(v > 0 ? v - base : v + base - 1), bits};
}

void writeLowpassLevel(SymbolWriter& out, int32_t v) {
  const int32_t magnitude = v < 0 ? -v : v;
  // Level 0 never gets here because encodeBlock counts it as a run, which leaves symbol 128 free
  // for the widest escape.
  if (magnitude <= 123) return out.put({v + 128, 0, 0});
  if (magnitude <= 251) return out.put(escapedLevel(0, v, 124, 8));
  if (magnitude <= 2299) return out.put(escapedLevel(1, v, 252, 12));
  // 16 signed bits from base 2300 reach 35067, beyond any int16 level, so no clamp is needed.
  out.put(escapedLevel(128, v, 2300, 16));
}

void writeDetailLevel(SymbolWriter& out, int32_t v) {
  // Clamping comes before the magnitude tests, as a larger level would not fit the 14-bit field.
  if (v > kDetailMaxLevel || v < -kDetailMaxLevel) {
    std::printf("overflow : %d [8736]\n", v);
    v = v > 0 ? kDetailMaxLevel : -kDetailMaxLevel;
  }
  const int32_t magnitude = v < 0 ? -v : v;
  if (magnitude <= 32) return out.put({v + 32, 0, 0});
  if (magnitude <= 544) return out.put(escapedLevel(255, v, 33, 10));
  out.put(escapedLevel(254, v, 545, 14));
}

using RunWriter = void (*)(SymbolWriter&, int32_t);
using LevelWriter = void (*)(SymbolWriter&, int32_t);

uint32_t encodeBlock(VlcTableId table, RunWriter writeRun, LevelWriter writeLevel, uint32_t* words, uint32_t startBit,
                     const int16_t* levels, int32_t width, int32_t height, int32_t pitch) {
  SymbolWriter out(words, startBit, table);
  int32_t run = 0;
  for (int32_t y = 0; y < height; ++y) {
    const int16_t* row = levels + static_cast<int64_t>(y) * pitch;
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] == 0) {
        ++run;
        continue;
      }
      // A run of 0 writes nothing, so adjacent nonzero levels follow each other directly.
      writeRun(out, run);
      run = 0;
      writeLevel(out, row[x]);
    }
  }
  writeRun(out, run);
  return out.finish();
}

}  // namespace

void putBits(uint32_t* words, uint32_t position, uint32_t bits) {
  const uint32_t k = position % 32;
  uint32_t* word = words + position / 32;
  // Handled apart because the general path would shift by 32, which is undefined.
  if (k == 0) {
    word[0] = bits;
    word[1] = 0;
    return;
  }
  // At position 40, k is 8: word 1 keeps its top 8 bits and takes 24 new ones, and word 2 starts
  // with the last 8.
  word[0] = (word[0] & (~0u << (32 - k))) | (bits >> k);
  word[1] = bits << (32 - k);
}

uint32_t vlcEncodeLowpass(uint32_t* words, uint32_t startBit, const int16_t* levels, int32_t width, int32_t height,
                          int32_t pitch) {
  return encodeBlock(vlcTable0, writeLowpassRun, writeLowpassLevel, words, startBit, levels, width, height, pitch);
}

uint32_t vlcEncodeDetailA(uint32_t* words, uint32_t startBit, const int16_t* levels, int32_t width, int32_t height,
                          int32_t pitch) {
  // Both detail encoders share the run and level writers; only the codes looked up for the symbols
  // differ.
  return encodeBlock(vlcTable1l, writeDetailRun, writeDetailLevel, words, startBit, levels, width, height, pitch);
}

uint32_t vlcEncodeDetailB(uint32_t* words, uint32_t startBit, const int16_t* levels, int32_t width, int32_t height,
                          int32_t pitch) {
  return encodeBlock(vlcTable1c, writeDetailRun, writeDetailLevel, words, startBit, levels, width, height, pitch);
}
