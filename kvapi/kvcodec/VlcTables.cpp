// VlcTables.cpp - canonical code lists and the decode structures built from them.
#include "kvapi/kvcodec/VlcTables.h"

#include <cstdio>
#include <utility>

#include "kvapi/kvcodec/kernels/CoefficientCodes.h"

namespace {

// Builds the decode look-ups and per-symbol code pairs for three coefficient codes from the
// kernels' definitions and packed code tables. A code list in canonical order is spread over all
// 16-bit windows, and the 12-bit pair table is then derived from those results. Everything sits in
// one static object that the first accessor needing it constructs. packedCode, vlcEntryList and
// fillFullDecodeTable read the kernels' data directly and do not trigger that construction.
const kvkernels::CoefficientCodeTable& codeTable(VlcTableId table) {
  switch (table) {
    case vlcTable0: return kvkernels::LowBandCodeTable();
    case vlcTable1l: return kvkernels::LumaDetailCodeTable();
    default: return kvkernels::ChromaDetailCodeTable();
  }
}

// Must select the same code as codeTable for every id: for vlcTable0, lookup takes the symbol from
// a table built on this definition but its length from the packed codes.
const kvkernels::CoefficientCodeDefinition& codeDefinition(VlcTableId table) {
  switch (table) {
    case vlcTable0: return kvkernels::kLowBandCodeDefinition;
    case vlcTable1l: return kvkernels::kLumaDetailCodeDefinition;
    default: return kvkernels::kChromaDetailCodeDefinition;
  }
}

struct Tables {
  uint8_t lowpass[65536];
  DetailDecodeTable detail[2];
  VlcCodePair pairs[3][256];
  uint32_t pairLookup[3][1 << kPairDecodeBits];

  Tables() {
    VlcEntry entries[256];
    const int lowCount = vlcEntryList(vlcTable0, entries);
    uint32_t p = 0;
    // A code of length L prefixes 2^(16 - L) windows, and canonical order makes them consecutive:
    // a 5-bit code fills 2048 entries.
    for (int i = 0; i < lowCount; ++i)
      for (uint32_t k = 0; k < (1u << (16 - entries[i].length)); ++k) lowpass[p++] = entries[i].symbol;
    lowpass[65535] = kLowpassEndSymbol;

    // Prefix bits and index bits add up to 16 (6 + 10, 5 + 11), so a second-level index loses
    // nothing but the known prefix.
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

    // Has to come last, since lookup reads the low-pass, detail and code pair members filled
    // above.
    buildPairs(vlcTable0);
    buildPairs(vlcTable1l);
    buildPairs(vlcTable1c);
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

  void buildPairs(VlcTableId id) {
    const uint32_t marker = id == vlcTable0 ? kLowpassEndSymbol : kDetailSentinelSymbol;
    // Accepts only symbols that the per-call action tables can handle without extra bits, and only
    // codes that end within the 12 index bits.
    auto plain = [&](uint32_t symbol, uint32_t length) {
      const bool value = id == vlcTable0 ? symbol >= 5 && symbol != 128 : symbol < kDetailSentinelSymbol;
      return value && length >= 1 && length <= kPairDecodeBits;
    };
    constexpr uint32_t kBits = kPairDecodeBits;
    for (uint32_t p = 0; p < (1u << kBits); ++p) {
      // The four low bits are zero padding. A code that reaches into them is longer than 12 bits
      // and is rejected by plain.
      const auto [first, length] = lookup(id, p << (16 - kBits));
      if (!plain(first, length)) {
        pairLookup[id][p] = marker << 8;
        continue;
      }
      const uint32_t rest = (p << length) & ((1u << kBits) - 1);  // the bits after the first code
      const auto [second, secondLength] = lookup(id, rest << (16 - kBits));
      // The sum check keeps padding out of the second code. Lengths 5 and 7 make a pair with total
      // 12; with 5 and 8 the second is dropped and the total stays 5.
      const bool pair = plain(second, secondLength) && length + secondLength <= kBits;
      pairLookup[id][p] =
          (length << 24) | ((pair ? second : marker) << 16) | (first << 8) | (pair ? length + secondLength : length);
    }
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
        // Later windows overwrite earlier ones in both levels. For vlcTable1l the windows from
        // 0xFC00 on come last, so the second level ends up holding the codes with the prefix. The
        // first level is right only while codes longer than 10 bits all start with that prefix.
        out.detailSecondLevel[p & secondMask] = entry;
      }
    }
    // Window 0xFFFF has no code, so this slot would otherwise keep an entry from a window without
    // the prefix, such as 0xFBFF.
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

const DetailDecodeTable& detailDecodeTable(VlcTableId table) {
  return tables().detail[table == vlcTable1l ? 0 : 1];
}

const VlcCodePair* vlcCodePairs(VlcTableId table) { return tables().pairs[table]; }

const uint32_t* packedCode(VlcTableId table) { return codeTable(table).entry; }

// Runs inside the Tables constructor, so it must not call tables(): re-entering the initialization
// of a local static is undefined.
int vlcEntryList(VlcTableId table, VlcEntry (&entries)[256]) {
  const auto& definition = codeDefinition(table);
  uint32_t code = 0;
  int next = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < definition.countPerLength[length - 1] && next < definition.symbolCount; ++i) {
      entries[next] = {length, code++, definition.symbols[next]};
      ++next;
    }
    // Appends a 0 bit to the next free code. With one code of length 2 and two of length 3, the
    // codes are 00, 010 and 011.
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

// Symbols without a code are printed too, with both values 0, so each table gives 256 pairs of
// lines.
void dumpVlcTables() {
  static const char* const kNames[3] = {"0", "1l", "1c"};
  for (int t = 0; t < 3; ++t) {
    const VlcCodePair* pairs = vlcCodePairs(static_cast<VlcTableId>(t));
    for (int s = 0; s < 256; ++s)
      std::printf("ccode_%s%d\tequ\t0x%x\nlcode_%s%d\tequ\t%d\n", kNames[t], s, pairs[s].ccode, kNames[t], s,
                  static_cast<int>(pairs[s].lcode));
  }
}
