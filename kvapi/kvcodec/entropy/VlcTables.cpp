// VlcTables.cpp - canonical code lists and the decode structures built from them.
#include "kvapi/kvcodec/entropy/VlcTables.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "kvapi/kvcodec/kernels/CoefficientCodes.h"

namespace {

const kvkernels::CoefficientCodeTable& codeTable(VlcTableId table) {
  switch (table) {
    case vlcTable0: return kvkernels::LowBandCodeTable();
    case vlcTable1l: return kvkernels::LumaDetailCodeTable();
    default: return kvkernels::ChromaDetailCodeTable();
  }
}

const kvkernels::CoefficientCodeDefinition& codeDefinition(VlcTableId table) {
  switch (table) {
    case vlcTable0: return kvkernels::kLowBandCodeDefinition;
    case vlcTable1l: return kvkernels::kLumaDetailCodeDefinition;
    default: return kvkernels::kChromaDetailCodeDefinition;
  }
}

// Extra bits read after the code of `symbol`: escapes of values and runs.
uint32_t extraBitsOf(VlcTableId id, uint32_t symbol) {
  if (id == vlcTable0) return symbol < 5 ? kLowpassEscapeBits[symbol] : symbol == 128 ? kLowpassWideValueBits : 0;
  if (symbol >= 239 && symbol <= 250) return kDetailRunEscapes[symbol - 239].bits;
  return symbol >= 254 ? kDetailValueEscapeBits[symbol - 254] : 0;
}

constexpr int kTailBits = 15;  // bits 17..31 of a word: where a crossing symbol can start

struct Tables {
  uint8_t lowpass[65536];
  DetailDecodeTable detail[2];
  VlcCodePair pairs[3][256];
  uint32_t pairLookup[3][1 << kPairDecodeBits];
  uint8_t pairLengths[3][kPairSymbols] = {};
  uint32_t crossing[3][(1 << kTailBits) / 32] = {};  // bit t % 32 of word t / 32: tail t may cross

  Tables() {
    VlcEntry entries[256];
    const int lowCount = vlcEntryList(vlcTable0, entries);
    uint32_t p = 0;
    for (int i = 0; i < lowCount; ++i)
      for (uint32_t k = 0; k < (1u << (16 - entries[i].length)); ++k) lowpass[p++] = entries[i].symbol;
    lowpass[65535] = kLowpassEndSymbol;

    buildDetail(vlcTable1l, 6, 0x3FF, detail[0]);
    buildDetail(vlcTable1c, 5, 0x7FF, detail[1]);

    for (int t = 0; t < 3; ++t) {
      const auto& table = codeTable(static_cast<VlcTableId>(t));
      for (int s = 0; s < 256; ++s) {
        const uint32_t word = table.entry[s];
        pairs[t][s] = word == 0 ? VlcCodePair{0, 0}
                                : VlcCodePair{kvkernels::CoefficientCodeTable::Code(word),
                                              static_cast<uint32_t>(kvkernels::CoefficientCodeTable::Length(word))};
      }
    }

    buildPairs(vlcTable0);
    buildPairs(vlcTable1l);
    buildPairs(vlcTable1c);
    for (VlcTableId id : {vlcTable0, vlcTable1l, vlcTable1c}) buildCrossing(id);
  }

  // The (symbol, length) of the code that begins the 16-bit p.
  std::pair<uint32_t, uint32_t> lookup(VlcTableId id, uint32_t p) const {
    if (id == vlcTable0) return {lowpass[p], pairs[vlcTable0][lowpass[p]].lcode};
    const DetailDecodeTable& d = detail[id == vlcTable1l ? 0 : 1];
    const uint32_t window = p << 16;
    const uint16_t entry = (window & d.prefixMask) == d.prefixMask ? d.detailSecondLevel[p & d.secondLevelMask]
                                                                   : d.detailFirstLevel[p >> 6];
    return {entry & 0xFFu, entry >> 8};
  }

  // The plain symbol that begins the kPairDecodeBits-bit v and ends within its first `bits` bits,
  // as {symbol, length, advance}, length 0 when there is none. A run escape (a detail table's
  // 239..250, vlcTable0's 2) whose extra bits end there too is the run symbol of its run.
  struct Plain {
    uint32_t symbol, length, advance;
  };
  Plain plainAt(VlcTableId id, uint32_t v, uint32_t bits) const {
    constexpr uint32_t kBits = kPairDecodeBits;
    const auto [symbol, length] = lookup(id, v << (16 - kBits));
    if (length == 0 || length > bits) return {};
    if (id == vlcTable0) {
      if (symbol == 2 && length + 4 <= bits) {
        const uint32_t run = 5 + ((v >> (kBits - length - 4)) & 0xF);
        return {kLowpassLongRunSymbol + run - 5, length + 4, run};
      }
      if (symbol < 5 || symbol == 128) return {};
      return {symbol, length, symbol >= 252 ? symbol - 251 : 1};
    }
    if (symbol < kDetailSentinelSymbol) return {symbol, length, symbol > 64 ? symbol - 64 : 1};
    if (symbol < 239 || symbol > 250) return {};
    const DetailRunEscape& escape = kDetailRunEscapes[symbol - 239];
    if (length + escape.bits > bits) return {};
    const uint32_t run = escape.base + ((v >> (kBits - length - escape.bits)) & ((1u << escape.bits) - 1));
    if (kDetailLongRunSymbol + run - 60 >= kDetailPairSymbols) return {};
    return {kDetailLongRunSymbol + run - 60, length + escape.bits, run};
  }

  void buildPairs(VlcTableId id) {
    const uint32_t marker = id == vlcTable0 ? kLowpassEndSymbol : kDetailSentinelSymbol;
    constexpr uint32_t kBits = kPairDecodeBits;
    for (uint32_t p = 0; p < (1u << kBits); ++p) {
      const Plain first = plainAt(id, p, kBits);
      if (first.length == 0) {
        pairLookup[id][p] = marker << 7;
        continue;
      }
      const uint32_t rest = (p << first.length) & ((1u << kBits) - 1);  // the bits after the first code
      Plain second = plainAt(id, rest, kBits - first.length);
      if (second.length == 0 || first.advance + second.advance > 0x7F) second = {marker, 0, 0};
      pairLengths[id][first.symbol] = static_cast<uint8_t>(first.length);
      pairLengths[id][second.symbol] = static_cast<uint8_t>(second.length);
      pairLookup[id][p] = ((first.advance + second.advance) << 25) | (second.symbol << 16) | (first.symbol << 7) |
                          (first.length + second.length);
    }
  }

  // A symbol starting m bits before the end of a word (its last m bits x), read on into 1-bits,
  // crosses bit 16 of them when it is not an end (sixteen 1-bits, or the detail end symbol 253)
  // and its code and extra bits reach 17 bits past the word. A tail crosses when a symbol that
  // starts at any of its last 1..15 bits does.
  void buildCrossing(VlcTableId id) {
    std::vector<uint8_t> crosses(1, 0), shorter;  // by the last m bits, for m = 0
    for (uint32_t m = 1; m <= kTailBits; ++m) {
      shorter.swap(crosses);
      crosses.assign(size_t{1} << m, 0);
      for (uint32_t x = 0; x < (1u << m); ++x) {
        const uint32_t window = ((x << (16 - m)) | ((1u << (16 - m)) - 1)) & 0xFFFF;
        const auto [symbol, length] = lookup(id, window);
        const bool end = window == 0xFFFF || (id != vlcTable0 && symbol == kDetailEndSymbol);
        crosses[x] = shorter[x & ((1u << (m - 1)) - 1)] || (!end && length + extraBitsOf(id, symbol) >= 17 + m);
      }
    }
    for (uint32_t t = 0; t < (1u << kTailBits); ++t)
      if (crosses[t]) crossing[id][t / 32] |= 1u << (t % 32);
  }

  static void buildDetail(VlcTableId id, int prefixBits, uint32_t secondMask, DetailDecodeTable& out) {
    out = DetailDecodeTable{};
    out.prefixMask = ~0u << (32 - prefixBits);
    out.secondLevelMask = secondMask;
    VlcEntry entries[256];
    const int count = vlcEntryList(id, entries);
    uint32_t p = 0;
    for (int i = 0; i < count; ++i) {
      const uint16_t entry = static_cast<uint16_t>((entries[i].length << 8) | entries[i].symbol);
      for (uint32_t k = 0; k < (1u << (16 - entries[i].length)); ++k, ++p) {
        out.detailFirstLevel[p >> 6] = entry;
        out.detailSecondLevel[p & secondMask] = entry;
      }
    }
    out.detailSecondLevel[secondMask] = kDetailSentinelSymbol;
  }
};

const Tables& tables() {
  static const Tables built;
  return built;
}

}  // namespace

void initVlcTables() { tables(); }

const uint8_t* lowpassDecodeTable() { return tables().lowpass; }

const uint32_t* pairDecodeTable(VlcTableId table) { return tables().pairLookup[table]; }

const uint8_t* pairSymbolLengths(VlcTableId table) { return tables().pairLengths[table]; }

const DetailDecodeTable& detailDecodeTable(VlcTableId table) { return tables().detail[table == vlcTable1l ? 0 : 1]; }

const VlcCodePair* vlcCodePairs(VlcTableId table) { return tables().pairs[table]; }

bool vlcSeparatorMayBeCrossed(VlcTableId table, uint32_t word) {
  const uint32_t tail = word & ((1u << kTailBits) - 1);
  return (tables().crossing[table][tail / 32] >> (tail % 32)) & 1u;
}

const uint32_t* packedCode(VlcTableId table) { return codeTable(table).entry; }

int vlcEntryList(VlcTableId table, VlcEntry (&entries)[256]) {
  const auto& definition = codeDefinition(table);
  uint32_t code = 0;
  int next = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < definition.countPerLength[length - 1] && next < definition.symbolCount; ++i) {
      entries[next] = {length, code++, definition.symbols[next]};
      ++next;
    }
    code <<= 1;
  }
  return next;
}

void fillFullDecodeTable(VlcTableId table, uint16_t* full65536) {
  VlcEntry entries[256];
  const int count = vlcEntryList(table, entries);
  uint32_t p = 0;
  for (int i = 0; i < count; ++i) {
    const uint16_t entry = static_cast<uint16_t>((entries[i].length << 8) | entries[i].symbol);
    for (uint32_t k = 0; k < (1u << (16 - entries[i].length)) && p < 65535; ++k) full65536[p++] = entry;
  }
}

void dumpVlcTables() {
  static const char* const kNames[3] = {"0", "1l", "1c"};
  for (int t = 0; t < 3; ++t) {
    const VlcCodePair* pairs = vlcCodePairs(static_cast<VlcTableId>(t));
    for (int s = 0; s < 256; ++s)
      std::printf("ccode_%s%d\tequ\t0x%x\nlcode_%s%d\tequ\t%d\n", kNames[t], s, pairs[s].ccode, kNames[t], s,
                  static_cast<int>(pairs[s].lcode));
  }
}
