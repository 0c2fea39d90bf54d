// Code tables: canonical codes, the one- and two-level decode structures, encode words.
#include "kvapi/kvcodec/entropy/VlcTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The (length, symbol) that the two-level lookup gives for a window whose top 16 bits are p.
uint16_t twoLevelLookup(const DetailDecodeTable& t, uint32_t p) {
  // A window whose prefix bits are all ones is resolved by its low bits in the second level, any
  // other by its top 10 bits in the first. Entries hold the length in the high byte and the symbol
  // in the low byte: 0x021F is a 2-bit code for symbol 31.
  const uint32_t window = p << 16;
  return (window & t.prefixMask) == t.prefixMask ? t.detailSecondLevel[p & t.secondLevelMask]
                                                 : t.detailFirstLevel[p >> 6];
}

TEST(VlcTables, CanonicalCodesCoverAllButSixteenOnes) {
  for (VlcTableId id : {vlcTable0, vlcTable1l, vlcTable1c}) {
    SCOPED_TRACE(id);
    VlcEntry entries[256];
    const int count = vlcEntryList(id, entries);
    // The detail tables lack codes for 118 of the 256 symbols, which leaves 138.
    EXPECT_EQ(id == vlcTable0 ? 256 : 138, count);
    uint64_t covered = 0;
    for (int i = 0; i < count; ++i) {
      // A code of length n begins 2^(16 - n) of the 65536 windows, so a 2-bit code covers 16384. A
      // sum of 65535 leaves one window free, 0xFFFF, which serves as the end marker.
      covered += uint64_t{1} << (16 - entries[i].length);
      EXPECT_NE((1u << entries[i].length) - 1, entries[i].code) << "a code of ones only";
      const VlcCodePair pair = vlcCodePairs(id)[entries[i].symbol];
      EXPECT_EQ(entries[i].code, pair.ccode);
      EXPECT_EQ(static_cast<uint32_t>(entries[i].length), pair.lcode);
      // The code is left-aligned with its length in the low bits. Codes have at most 16 bits, so
      // the two never overlap: 0x3EE with length 10 packs to 0xFB80000A.
      EXPECT_EQ((entries[i].code << (32 - entries[i].length)) | entries[i].length, packedCode(id)[entries[i].symbol]);
    }
    EXPECT_EQ(65535u, covered);
  }
}

TEST(VlcTables, LowpassDecodeTable) {
  initVlcTables();
  const uint8_t* table = lowpassDecodeTable();
  // Symbol 127 has the 2-bit code 00, so it owns the first quarter of the windows.
  for (uint32_t p = 0; p < 16384; ++p) ASSERT_EQ(127, table[p]) << p;
  std::vector<uint32_t> fours;
  for (uint32_t p = 0; p < 65536; ++p)
    if (table[p] == 4) fours.push_back(p);
  // The value 4 appears both for symbol 4's own 16-bit code, 0xFF77, and for the end marker. A
  // lookup giving 4 therefore still needs a test for sixteen ones.
  EXPECT_EQ((std::vector<uint32_t>{0xFF77, 0xFFFF}), fours);
  EXPECT_EQ(2u, packedCode(vlcTable0)[127]);
  for (int s = 0; s < 256; ++s) EXPECT_NE(0u, packedCode(vlcTable0)[s]) << s;
}

// Every 16-bit window resolves through the two levels to the code that prefixes it, as the
// one-level table says; only 0xFFFF gives the sentinel.
TEST(VlcTables, TwoLevelDetailLookupMatchesFullTable) {
  for (VlcTableId id : {vlcTable1l, vlcTable1c}) {
    SCOPED_TRACE(id);
    const DetailDecodeTable& t = detailDecodeTable(id);
    auto full = std::make_unique<uint16_t[]>(65536);
    // The canary shows that the fill leaves the slot of the end marker alone.
    full[65535] = 0xABCD;
    fillFullDecodeTable(id, full.get());
    EXPECT_EQ(0xABCD, full[65535]);
    for (uint32_t p = 0; p < 65535; ++p) ASSERT_EQ(full[p], twoLevelLookup(t, p)) << std::hex << p;
    // 124 has a zero length byte and names a symbol without a code, so it cannot be mistaken for a
    // real entry.
    EXPECT_EQ(124, twoLevelLookup(t, 0xFFFF));
    const int secondSize = static_cast<int>(t.secondLevelMask) + 1;
    // 0xFFFF selects the last slot of the second level; the sentinel in any earlier slot would
    // turn a valid code into a stop.
    for (int j = 0; j < secondSize - 1; ++j) ASSERT_NE(124, t.detailSecondLevel[j]) << j;
    // The first 256 of the 10-bit indexes begin with 00, symbol 31, and the next 256 with 01,
    // symbol 33.
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(i < 256 ? 0x021F : 0x0221, t.detailFirstLevel[i]) << i;
  }
}

// Each 13-bit window gives the canonical codes that begin it: the first plain symbol whose code
// fits, and the second when its code also ends within the window; the marker otherwise. A run
// escape (detail tables) or symbol 2 (vlcTable0) is plain when its extra bits fit too, as the run
// symbol of its run; every symbol's length is its code's with the extra bits.
TEST(VlcTables, PairTableHoldsTheCodesThatFitThirteenBits) {
  struct Plain {
    // The advance is the number of samples the symbol fills: 1 for a value, the run length for
    // zeros.
    uint32_t symbol, length, advance;
  };
  for (VlcTableId id : {vlcTable0, vlcTable1l, vlcTable1c}) {
    SCOPED_TRACE(id);
    VlcEntry entries[256];
    const int count = vlcEntryList(id, entries);
    // Neither marker can be a plain symbol: 4 is an escape too long for the pair table and 124 has
    // no detail code.
    const uint32_t marker = id == vlcTable0 ? 4 : 124;
    // The plain symbol whose code (and extra bits) of at most `bits` bits begins the `bits`-bit v.
    auto plainCode = [&](uint32_t v, int bits) -> std::optional<Plain> {
      for (int i = 0; i < count; ++i) {
        const VlcEntry& e = entries[i];
        // No code is a prefix of another, so at most one entry gets past this test and the order
        // of the entries does not matter.
        if (e.length > bits || (v >> (bits - e.length)) != e.code) continue;
        const uint32_t s = e.symbol, length = static_cast<uint32_t>(e.length);
        const uint32_t after = v & ((1u << (bits - e.length)) - 1);  // the bits after the code
        auto run = [&](uint32_t extra, uint32_t base, uint32_t runSymbol, uint32_t firstRun) -> std::optional<Plain> {
          if (length + extra > static_cast<uint32_t>(bits)) return std::nullopt;
          // The extra bits directly follow the code, so they are the top bits of what remains.
          // With 13 bits, a 6-bit code and 4 extra bits, 7 bits remain and the shift is 3.
          const uint32_t r = base + (after >> (bits - length - extra));
          // Each run length gets its own symbol, counted from firstRun: detail runs of 60 and 61
          // become kDetailLongRunSymbol and the one after it. Runs beyond the symbol range are not
          // plain.
          if (runSymbol + r - firstRun >= (id == vlcTable0 ? kPairSymbols : kDetailPairSymbols)) return std::nullopt;
          return Plain{runSymbol + r - firstRun, length + extra, r};
        };
        if (id == vlcTable0) {
          if (s == 2) return run(4, 5, kLowpassLongRunSymbol, 5);
          if (s < 5 || s == 128) return std::nullopt;
          return Plain{s, length, s >= 252 ? s - 251 : 1};
        }
        if (s <= 123) return Plain{s, length, s > 64 ? s - 64 : 1};
        const uint32_t runBits[12] = {16, 14, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
        // Each base is the one to its right plus that escape's span: 60 + 2 = 62, 62 + 4 = 66. The
        // ranges therefore join without gaps or overlap.
        const uint32_t runBases[12] = {18490, 2106, 1082, 570, 314, 186, 122, 90, 74, 66, 62, 60};
        if (s >= 239 && s <= 250) return run(runBits[s - 239], runBases[s - 239], kDetailLongRunSymbol, 60);
        // What remains is the end symbol 253 and the value escapes 254 and 255, which the pair
        // table leaves to the decoder's other path.
        return std::nullopt;
      }
      return std::nullopt;
    };
    const uint32_t* table = pairDecodeTable(id);
    const uint8_t* lengths = pairSymbolLengths(id);
    int pairs = 0, runEscapes = 0;
    for (uint32_t p = 0; p < (1u << kPairDecodeBits); ++p) {
      SCOPED_TRACE(testing::Message() << std::hex << p);
      const uint32_t entry = table[p];
      const std::optional<Plain> first = plainCode(p, kPairDecodeBits);
      if (!first) {
        ASSERT_EQ(0u, pairLength(entry));
        ASSERT_EQ(marker, pairFirst(entry));
        continue;
      }
      const int rest = kPairDecodeBits - static_cast<int>(first->length);
      // The second symbol is looked up in the leftover bits alone, so a code running past the
      // window finds no match. With no bits left there is nothing to look up.
      std::optional<Plain> second = rest > 0 ? plainCode(p & ((1u << rest) - 1), rest) : std::nullopt;
      // A pair may advance by 127 samples at most. Runs of 100 and 60 would make 160, so the entry
      // keeps only the first.
      if (second && first->advance + second->advance > 127) second.reset();
      pairs += second.has_value();
      runEscapes += first->symbol >= (id == vlcTable0 ? kLowpassLongRunSymbol : kDetailLongRunSymbol);
      ASSERT_EQ(first->symbol, pairFirst(entry));
      ASSERT_EQ(second ? second->symbol : marker, pairSecond(entry));
      ASSERT_EQ(first->length + (second ? second->length : 0), pairLength(entry));
      ASSERT_EQ(first->advance + (second ? second->advance : 0), pairAdvance(entry));
      ASSERT_EQ(first->length, lengths[first->symbol]);
      if (second) {
        ASSERT_EQ(second->length, lengths[second->symbol]);
      }
    }
    // These floors keep the loop from passing on a table that holds hardly any pairs or run
    // escapes.
    EXPECT_GT(pairs, 2000);
    EXPECT_GT(runEscapes, 40);
    EXPECT_EQ(0, lengths[marker]);
  }
}

// Some chroma codes of only 10 bits begin with 11111, as longer codes do. The lookup must still
// give their own length and symbol when six zero bits pad them to a full window.
TEST(VlcTables, ShortChromaCodesBehindTheLongPrefix) {
  const DetailDecodeTable& t = detailDecodeTable(vlcTable1c);
  const VlcCodePair* pairs = vlcCodePairs(vlcTable1c);
  int tenBitCodesWithPrefix = 0;
  for (int s = 0; s < 256; ++s) {
    if (pairs[s].lcode != 10 || (pairs[s].ccode >> 5) != 0x1F) continue;
    ++tenBitCodesWithPrefix;
    EXPECT_EQ((10 << 8) | s, twoLevelLookup(t, pairs[s].ccode << 6)) << s;
  }
  EXPECT_EQ(15, tenBitCodesWithPrefix);
  EXPECT_EQ(0x3EEu, pairs[254].ccode);  // 11111 01110
}

TEST(VlcTables, DetailSymbolsWithoutCodes) {
  for (VlcTableId id : {vlcTable1l, vlcTable1c}) {
    for (int s = 0; s < 256; ++s) {
      // Symbol 32 would be level 0, which is coded as a run instead. A packed word of 0 marks a
      // missing code without ambiguity, since any real code has a nonzero length.
      const bool none = s == 32 || (s >= 124 && s <= 238) || s == 251 || s == 252;
      EXPECT_EQ(none, packedCode(id)[s] == 0) << id << " " << s;
    }
  }
}

TEST(VlcTables, InitTwiceChangesNothing) {
  initVlcTables();
  // The accessors expose the shared tables themselves, so the contents must be copied before the
  // second init for the comparison to mean anything.
  std::vector<uint8_t> low(lowpassDecodeTable(), lowpassDecodeTable() + 65536);
  DetailDecodeTable luma, chroma;
  std::memcpy(&luma, &detailDecodeTable(vlcTable1l), sizeof luma);
  std::memcpy(&chroma, &detailDecodeTable(vlcTable1c), sizeof chroma);
  initVlcTables();
  EXPECT_EQ(0, std::memcmp(low.data(), lowpassDecodeTable(), low.size()));
  EXPECT_EQ(0, std::memcmp(&luma, &detailDecodeTable(vlcTable1l), sizeof luma));
  EXPECT_EQ(0, std::memcmp(&chroma, &detailDecodeTable(vlcTable1c), sizeof chroma));
}

TEST(VlcTables, DumpPrintsEveryCodePair) {
  testing::internal::CaptureStdout();
  dumpVlcTables();
  const std::string out = testing::internal::GetCapturedStdout();
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  // Three tables, 256 symbols and two lines each, including symbols without a code.
  EXPECT_EQ(3u * 256 * 2, lines);
  // The symbol number directly follows the table name, so 0127 is symbol 127 of table 0. Codes
  // print in hex and lengths in decimal; a missing code prints 0 for both.
  EXPECT_NE(std::string::npos, out.find("ccode_0127\tequ\t0x0\nlcode_0127\tequ\t2\n"));
  EXPECT_NE(std::string::npos, out.find("ccode_1l32\tequ\t0x0\nlcode_1l32\tequ\t0\n"));
  EXPECT_NE(std::string::npos, out.find("ccode_1c254\tequ\t0x3ee\nlcode_1c254\tequ\t10\n"));
}

}  // namespace
