// PackCoefficients.cpp - the low-band and the detail packing algorithms.
#include "kvapi/kvcodec/kernels/PackCoefficients.h"

#include <cstddef>

#include "kvapi/kvcodec/kernels/BlockBitWriter.h"
#include "kvapi/kvcodec/kernels/CoefficientCodes.h"

namespace kvkernels {

namespace {

// Turns a rectangle of samples into zero-run and value symbols and writes their code words through
// one BlockBitWriter. The exported functions pick a code class and a table; Pack scans the
// samples, asks DropsSample which non-zero ones count as zero, and sends a pending run to PutRun
// before the next PutValue. An Escape is a symbol followed by extraBits raw bits that place the
// run or value relative to base. Runs and values share one table, so their symbol numbers must
// stay disjoint within a code class.
struct Escape {
  uint8_t symbol;
  uint8_t extraBits;
  int32_t base;
};

void PutSymbol(BlockBitWriter& out, const CoefficientCodeTable& table, uint32_t symbol) {
  const uint32_t entry = table.entry[symbol];
  out.Put(CoefficientCodeTable::Code(entry), static_cast<uint32_t>(CoefficientCodeTable::Length(entry)));
}

// A value escape's field: v - base for positive values, v + base - 1 for negative ones.
void PutValueEscape(BlockBitWriter& out, const CoefficientCodeTable& table, const Escape& escape, int32_t value) {
  PutSymbol(out, table, escape.symbol);
  // The field is extraBits wide in two's complement, so its top bit tells the sign and each sign
  // gets 2^(extraBits - 1) magnitudes. With base 124 and 8 bits, 124 gives 0, 251 gives 127, -124
  // gives -1 and -251 gives -128.
  const int32_t field = value > 0 ? value - escape.base : value + escape.base - 1;
  out.Put(static_cast<uint32_t>(field), escape.extraBits);
}

// Run escapes in increasing order of range; each covers base .. base + 2^extraBits - 1.
template <size_t N>
void PutZeroRun(BlockBitWriter& out, const CoefficientCodeTable& table, uint32_t run, uint32_t directMax,
                uint32_t directBase, const Escape (&escapes)[N]) {
  const Escape& longest = escapes[N - 1];
  const uint32_t longestRun = static_cast<uint32_t>(longest.base) + ((1u << longest.extraBits) - 1);
  // The strict comparison leaves at least 1 after the loop, so no run of 0 is coded. In the low
  // band longestRun is 277 + 4095 = 4372: a run of 5000 becomes one full escape and a remainder of
  // 628, coded as symbol 4 with field 351.
  while (run > longestRun) {
    PutSymbol(out, table, longest.symbol);
    out.Put((1u << longest.extraBits) - 1, longest.extraBits);
    run -= longestRun;
  }
  if (run <= directMax) {
    PutSymbol(out, table, directBase + run);
    return;
  }
  for (const Escape& escape : escapes) {
    // Testing the upper end is enough: the ranges ascend without gaps from directMax + 1, so
    // smaller runs have already been taken.
    if (run < static_cast<uint32_t>(escape.base) + (1u << escape.extraBits)) {
      PutSymbol(out, table, escape.symbol);
      out.Put(run - static_cast<uint32_t>(escape.base), escape.extraBits);
      return;
    }
  }
}

constexpr Escape kLowBandRuns[] = {{2, 4, 5}, {3, 8, 21}, {4, 12, 277}};
// Direct values use symbols 5 to 251 and direct runs 252 to 255, leaving 0 to 4 for escapes.
// Symbol 128 is free too, because it would mean the value 0, which Pack counts as a run.
constexpr Escape kLowBandValues[] = {{0, 8, 124}, {1, 12, 252}, {128, 16, 2300}};
constexpr Escape kDetailRuns[] = {{250, 1, 60},  {249, 2, 62},    {248, 3, 66},    {247, 4, 74},
                                  {246, 5, 90},  {245, 6, 122},   {244, 7, 186},   {243, 8, 314},
                                  {242, 9, 570}, {241, 10, 1082}, {240, 14, 2106}, {239, 16, 18490}};
constexpr Escape kDetailValues[] = {{255, 10, 33}, {254, 14, 545}};
// The reach of the 14-bit escape: 545 + 2^13 - 1.
constexpr int32_t kDetailValueLimit = 8736;

struct LowBandCode {
  static bool DropsSample(const int16_t*, ptrdiff_t) { return false; }
  static void PutRun(BlockBitWriter& out, const CoefficientCodeTable& table, uint32_t run) {
    PutZeroRun(out, table, run, 4, 251, kLowBandRuns);
  }
  static void PutValue(BlockBitWriter& out, const CoefficientCodeTable& table, int32_t v) {
    const int32_t magnitude = v < 0 ? -v : v;
    if (magnitude <= 123)
      PutSymbol(out, table, static_cast<uint32_t>(v + 128));
    else if (magnitude <= 251)
      PutValueEscape(out, table, kLowBandValues[0], v);
    else if (magnitude <= 2299)
      PutValueEscape(out, table, kLowBandValues[1], v);
    else
      PutValueEscape(out, table, kLowBandValues[2], v);
  }
};

struct DetailCode {
  // An isolated +-1: every one of the four neighbours in the plane is 0.
  static bool DropsSample(const int16_t* sample, ptrdiff_t pitch) {
    // The sample is tested first, so neighbours are read only for +-1. Two adjacent ones keep each
    // other.
    return (*sample == 1 || *sample == -1) && sample[-1] == 0 && sample[1] == 0 && sample[-pitch] == 0 &&
           sample[pitch] == 0;
  }
  static void PutRun(BlockBitWriter& out, const CoefficientCodeTable& table, uint32_t run) {
    PutZeroRun(out, table, run, 59, 64, kDetailRuns);
  }
  static void PutValue(BlockBitWriter& out, const CoefficientCodeTable& table, int32_t v) {
    // Unclamped, 8737 would give the field 8192, which sets the sign bit of the 14-bit field.
    if (v > kDetailValueLimit) v = kDetailValueLimit;
    if (v < -kDetailValueLimit) v = -kDetailValueLimit;
    const int32_t magnitude = v < 0 ? -v : v;
    if (magnitude <= 32)
      PutSymbol(out, table, static_cast<uint32_t>(v + 32));
    else if (magnitude <= 544)
      PutValueEscape(out, table, kDetailValues[0], v);
    else
      PutValueEscape(out, table, kDetailValues[1], v);
  }
};

template <class Code>
uint32_t Pack(const CoefficientCodeTable& table, uint32_t* block, uint32_t usedBits, const int16_t* coefficients,
              uint32_t width, uint32_t rows, uint32_t pitch) {
  BlockBitWriter out(block, usedBits);
  // Signed, because DropsSample negates it to reach the row above.
  const ptrdiff_t rowStep = static_cast<ptrdiff_t>(pitch);
  uint32_t run = 0;
  for (uint32_t y = 0; y < rows; ++y) {
    const int16_t* row = coefficients + static_cast<ptrdiff_t>(y) * rowStep;
    for (uint32_t x = 0; x < width; ++x) {
      const int16_t* sample = row + x;
      if (*sample == 0 || Code::DropsSample(sample, rowStep)) {
        ++run;
        continue;
      }
      if (run != 0) {
        Code::PutRun(out, table, run);
        run = 0;
      }
      Code::PutValue(out, table, *sample);
    }
  }
  // Trailing zeros are coded explicitly, even when the whole block is zero.
  if (run != 0) Code::PutRun(out, table, run);
  return out.Finish();
}

}  // namespace

uint32_t packCoefficients1(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch) {
  return Pack<LowBandCode>(LowBandCodeTable(), block, usedBits, coefficients, width, rows, pitch);
}

uint32_t packCoefficients2(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch) {
  return Pack<DetailCode>(LumaDetailCodeTable(), block, usedBits, coefficients, width, rows, pitch);
}

// Shares the symbol numbering of packCoefficients2; only the code words looked up for the symbols
// differ.
uint32_t packCoefficients3(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch) {
  return Pack<DetailCode>(ChromaDetailCodeTable(), block, usedBits, coefficients, width, rows, pitch);
}

uint32_t packCoefficients4(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch) {
  return packCoefficients1(block, usedBits, coefficients, width, rows, pitch);
}

uint32_t packCoefficients5(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch) {
  return packCoefficients2(block, usedBits, coefficients, width, rows, pitch);
}

uint32_t packCoefficients6(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch) {
  return packCoefficients3(block, usedBits, coefficients, width, rows, pitch);
}

}  // namespace kvkernels
