// VlcTables.h - lookup and encode structures of the three coefficient codes.
//
// vlcTable0 codes low-pass blocks (kinds 0x81, 0x82), vlcTable1l luma detail blocks (0x84) and
// vlcTable1c chroma detail blocks (0x83); their definitions live with the packers
// (kvcodec/kernels/CoefficientCodes.h). No code is sixteen 1-bits, which is the end marker.
//
// Decode structures:
// - lowpassDecodeTable: 65536 symbols; entry p is the symbol whose code prefixes the 16-bit p;
//   entry 65535 (no code) holds symbol 4.
// - detail tables: 16-bit entries (length << 8 | symbol). A window that begins with the long-code
//   prefix (six 1-bits for vlcTable1l, five for vlcTable1c) is resolved in detailSecondLevel at
//   its top 16 bits masked to 10 (1l) or 11 (1c) bits, any other in detailFirstLevel at its top
//   10 bits. The last second-level entry (0xFFFF, no code) holds length 0 and symbol 124.
// - pairDecodeTable: 8192 entries by the top 13 bits of a window: the one or two codes of plain
//   symbols that end within those bits. Plain symbols are values and short runs (0..123 in the
//   detail tables, 5..255 except 128 in vlcTable0) and the runs whose escape code and extra bits
//   fit: the detail run escapes as symbol kDetailLongRunSymbol + r - 60 for a run of r zeros,
//   vlcTable0's symbol 2 as kLowpassLongRunSymbol + r - 5. An entry holds the total length in bits
//   (0..3), the first and the second symbol (7..15, 16..24) and the plane positions both move on
//   (25..31: 1 per value, the length of a run); see pairLength and the others below. A missing
//   second symbol is the table's marker (4 in vlcTable0, 124 in the detail tables) with length 0
//   and advance 0; a window that begins with no such code has the marker first and total length 0.
// - separator crossing: by table and by the low 15 bits of a data word, whether a symbol that
//   starts there and reads on into a following 0xFFFFFFFF word can end past that word's bit 16
//   (see vlcSeparatorMayBeCrossed).
// Encode structures, by symbol: code pairs (ccode, lcode), (0, 0) without a code, and packedCode
// (the code left-aligned, its length in bits 0..4, 0 without a code).
//
// Thread safety: built once, on the first initVlcTables or accessor call (a function-local
// static), and read-only afterwards; any thread may read them.
#pragma once

#include <cstdint>

enum VlcTableId : int { vlcTable0 = 0, vlcTable1l = 1, vlcTable1c = 2 };

struct VlcCodePair {
  uint32_t ccode;
  uint32_t lcode;
};

struct VlcEntry {
  int32_t length;
  uint32_t code;
  uint8_t symbol;
};

struct DetailDecodeTable {
  uint16_t detailFirstLevel[1024];
  uint16_t detailSecondLevel[2048];  // 1024 used for vlcTable1l
  uint32_t prefixMask;               // the long-code prefix, left-aligned in a 32-bit window
  uint32_t secondLevelMask;          // 0x3FF or 0x7FF
};

inline constexpr int kLowpassEndSymbol = 4;
inline constexpr int kDetailSentinelSymbol = 124;
inline constexpr int kDetailEndSymbol = 253;
inline constexpr int kPairDecodeBits = 13;
inline constexpr uint32_t kDetailLongRunSymbol = 125;   // in pairDecodeTable: the run of 60 zeros
inline constexpr uint32_t kLowpassLongRunSymbol = 256;  // in pairDecodeTable: the run of 5 zeros
inline constexpr uint32_t kPairSymbols = 272;           // pairDecodeTable symbols are below this
inline constexpr uint32_t kDetailPairSymbols = 155;     // and the detail tables' below this (runs to 89)

// The fields of a pairDecodeTable entry.
inline uint32_t pairLength(uint32_t entry) { return entry & 0xF; }
inline uint32_t pairFirst(uint32_t entry) { return (entry >> 7) & 0x1FF; }
inline uint32_t pairSecond(uint32_t entry) { return (entry >> 16) & 0x1FF; }
inline uint32_t pairAdvance(uint32_t entry) { return entry >> 25; }

// Extra bits and run base of the detail run escapes 239..250.
struct DetailRunEscape {
  uint32_t bits;
  uint32_t base;
};
inline constexpr DetailRunEscape kDetailRunEscapes[12] = {{16, 18490}, {14, 2106}, {10, 1082}, {9, 570},
                                                          {8, 314},    {7, 186},   {6, 122},   {5, 90},
                                                          {4, 74},     {3, 66},    {2, 62},    {1, 60}};
// Extra bits of the detail value escapes 254 and 255.
inline constexpr uint32_t kDetailValueEscapeBits[2] = {14, 10};
// Extra bits of the low-pass escapes 0..4 (values, runs of symbols 2 and 3, and 4's long run) and 128 (values).
inline constexpr uint32_t kLowpassEscapeBits[5] = {8, 12, 4, 8, 12};
inline constexpr uint32_t kLowpassWideValueBits = 16;

// Builds every structure on the first call; later calls change nothing.
void initVlcTables();

const uint8_t* lowpassDecodeTable();
const uint32_t* pairDecodeTable(VlcTableId table);  // 1 << kPairDecodeBits entries
// By pairDecodeTable symbol: its length in bits with any extra bits (0 for the marker).
const uint8_t* pairSymbolLengths(VlcTableId table);  // kPairSymbols entries
// REQUIRES: table is vlcTable1l or vlcTable1c.
const DetailDecodeTable& detailDecodeTable(VlcTableId table);
const VlcCodePair* vlcCodePairs(VlcTableId table);  // 256 entries
const uint32_t* packedCode(VlcTableId table);       // 256 entries

// False when a block decoder of `table` that reads data word `word` and then a 0xFFFFFFFF word
// certainly stops before the word after that one: every symbol boundary in bits 0..16 of the
// 1-bits (counted from the top) sees sixteen of them, and no symbol (32 bits at most with its
// extra bits) starting in `word` at bit 17 or later, read on into the 1-bits, ends past their
// bit 16. True when such a symbol exists: the decoder may cross the 0xFFFFFFFF word.
bool vlcSeparatorMayBeCrossed(VlcTableId table, uint32_t word);

// The canonical (length, code, symbol) list of a table, in code order; returns its size.
int vlcEntryList(VlcTableId table, VlcEntry (&entries)[256]);

// One-level alternative decode table: each entry of `table` in code order gets its 2^(16 - L)
// consecutive positions (L << 8 | symbol) from position 0; position 65535 is left as it was.
void fillFullDecodeTable(VlcTableId table, uint16_t* full65536);

// Prints the code pairs of the three tables on standard output.
void dumpVlcTables();
