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
// - pairDecodeTable: 4096 entries by the top 12 bits of a window: the one or two codes of plain
//   symbols (values and short runs: 0..123 in the detail tables, 5..255 except 128 in vlcTable0)
//   that end within those bits, as (length of the first << 24) | (second << 16) | (first << 8) |
//   total length. A missing second symbol is the table's marker (4 in vlcTable0, 124 in the
//   detail tables) with length 0; a window that begins with no such code has the marker first
//   and total length 0 (entry marker << 8).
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
inline constexpr int kPairDecodeBits = 12;

// Builds every structure on the first call; later calls change nothing.
void initVlcTables();

const uint8_t* lowpassDecodeTable();
const uint32_t* pairDecodeTable(VlcTableId table);  // 1 << kPairDecodeBits entries
// REQUIRES: table is vlcTable1l or vlcTable1c.
const DetailDecodeTable& detailDecodeTable(VlcTableId table);
const VlcCodePair* vlcCodePairs(VlcTableId table);  // 256 entries
const uint32_t* packedCode(VlcTableId table);      // 256 entries

// The canonical (length, code, symbol) list of a table, in code order; returns its size.
int vlcEntryList(VlcTableId table, VlcEntry (&entries)[256]);

// One-level alternative decode table: each entry of `table` in code order gets its 2^(16 - L)
// consecutive positions (L << 8 | symbol) from position 0; position 65535 is left as it was.
void fillFullDecodeTable(VlcTableId table, uint16_t* full65536);

// Prints the code pairs of the three tables on standard output.
void dumpVlcTables();
