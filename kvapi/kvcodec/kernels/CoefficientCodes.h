// CoefficientCodes.h - the three canonical prefix codes of the compressed frame's block bit strings.
//
// Each code is defined as in a baseline JPEG code table: the number of codes of each length 1 to 16
// and the symbols in code order. The packers write with these codes and the entropy decoders build
// their lookup tables from the same definitions, so both sides agree by construction.
//
// Symbols: low-band code (block kinds 0x81, 0x82): 5..251 except 128 are values symbol - 128,
// 252..255 zero runs of 1..4, 2/3/4 run escapes, 0/1/128 value escapes. Detail codes (0x84 luma,
// 0x83 chroma): 0..31 and 33..64 are values symbol - 32, 65..123 zero runs of 1..59, 239..250 run
// escapes, 254/255 value escapes; 253 has a code that is never written.
//
// Thread safety: all tables are constants built at compile time; any thread may read them.
#pragma once

#include <cstdint>

namespace kvkernels {

struct CoefficientCodeDefinition {
  uint8_t countPerLength[16];  // codes of length 1..16
  const uint8_t* symbols;      // in code order
  int symbolCount;
};

extern const CoefficientCodeDefinition kLowBandCodeDefinition;
extern const CoefficientCodeDefinition kLumaDetailCodeDefinition;
extern const CoefficientCodeDefinition kChromaDetailCodeDefinition;

// A code by symbol: the code left-aligned in a 32-bit word with its length in the low 5 bits;
// 0 for a symbol without a code.
struct CoefficientCodeTable {
  uint32_t entry[256];

  static uint32_t Code(uint32_t entry) { return entry >> (32 - Length(entry)); }
  static int Length(uint32_t entry) { return static_cast<int>(entry & 31); }
};

// Canonical assignment: the running code starts at 0 for length 1, each symbol of a length takes
// the running code and increments it, and the code doubles on moving to the next length.
constexpr CoefficientCodeTable BuildCoefficientCodeTable(const CoefficientCodeDefinition& definition) {
  CoefficientCodeTable table{};
  uint32_t code = 0;
  int next = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < definition.countPerLength[length - 1] && next < definition.symbolCount; ++i) {
      table.entry[definition.symbols[next++]] = (code << (32 - length)) | static_cast<uint32_t>(length);
      ++code;
    }
    code <<= 1;
  }
  return table;
}

const CoefficientCodeTable& LowBandCodeTable();
const CoefficientCodeTable& LumaDetailCodeTable();
const CoefficientCodeTable& ChromaDetailCodeTable();

}  // namespace kvkernels
