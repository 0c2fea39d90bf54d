// AnalysisPlaneSteps.cpp - the level and vertical steps over whole planes.
#include "kvapi/kvcodec/kernels/AnalysisPlaneSteps.h"

#include <cstddef>
#include <cstring>

#include "kvapi/kvcodec/kernels/AnalysisFilters.h"
#include "kvapi/kvcodec/kernels/AnalysisOps.h"

namespace kvkernels {
namespace {

// Runs one wavelet-style split over a whole plane, a pair of source rows at a time, using
// whichever primitive table is active. Both steps first turn margin origins into nominal ones and
// mirror the source's top and bottom rows into its margins, so the vertical filters need no edge
// cases. LevelStep also splits each vertical low-pass row horizontally through two line buffers;
// VerticalStep stops after the vertical split. The public members differ in quantisation and in
// whether outputs bypass the cache.
constexpr ptrdiff_t kLineBufferStart = 16;  // index 0 of a line buffer, after the margin origin

// For v = 13 and m = 8 this is 20 / 8 * 8 = 16.
uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }

// Rows -1..-4 take rows 1..4, then rows n..n+3 take rows n-2..n-5, over 4 ceil(W/4) columns.
void ExtendRows(int16_t* s, ptrdiff_t pitch, uint32_t width, uint32_t rows) {
  const size_t bytes = RoundUp(width, 4) * sizeof(int16_t);
  const ptrdiff_t n = rows;
  // The edge row itself is not repeated. With rows = 6, rows 6 to 9 take rows 4, 3, 2 and 1. Row
  // -4 takes row 4, hence the need for at least 5 rows.
  for (ptrdiff_t j = 1; j <= 4; ++j) std::memmove(s - j * pitch, s + j * pitch, bytes);
  for (ptrdiff_t j = 0; j < 4; ++j) std::memmove(s + (n + j) * pitch, s + (n - 2 - j) * pitch, bytes);
}

void LevelStep(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC, uint32_t width,
               uint32_t rows, int16_t* s, uint32_t pitchS, uint32_t factorC, bool nonTemporal) {
  const AnalysisOps& ops = ActiveAnalysisOps();
  // Taken from the margin origins, so these two lines must run before a and b are moved to their
  // nominal origins below. The offset leaves room for the entries at negative indices.
  int16_t* const even = a + kLineBufferStart;
  int16_t* const odd = b + kLineBufferStart;
  a = NominalOrigin(a, pitchA);
  b = NominalOrigin(b, pitchB);
  c = NominalOrigin(c, pitchC);
  s = NominalOrigin(s, pitchS);
  ExtendRows(s, pitchS, width, rows);
  // Width 13 rounds to 16 columns, giving 8 entries for each of A and B, though 7 and 6 are
  // meaningful.
  const uint32_t half = RoundUp(width, 8) / 2;
  for (uint32_t r = 0; 2 * r < rows; ++r) {
    // Widening to ptrdiff_t before multiplying keeps the row offset from wrapping at 32 bits.
    ops.verticalLowSplit(even, odd, s + ptrdiff_t{2 * r} * pitchS, pitchS, RoundUp(width, 8));
    // Has to sit between the two calls: splitRow reads past both ends of the buffers, and the next
    // turn overwrites them. It gets the true width, not the rounded one.
    ExtendSplit(even, odd, width);
    ops.splitRow(a + ptrdiff_t{r} * pitchA, b + ptrdiff_t{r} * pitchB, even, odd, half, kNoQuantiser, false);
    // With an odd row count the last low-pass row has no high-pass partner: rows = 5 gives three
    // low rows and two high ones.
    if (2 * r + 1 < rows)
      ops.verticalHigh(c + ptrdiff_t{r} * pitchC, s + ptrdiff_t{2 * r + 1} * pitchS, pitchS, RoundUp(width, 4), factorC,
                       nonTemporal);
  }
}

void VerticalStep(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                  uint32_t pitchS, uint32_t factorL, uint32_t factorH, bool nonTemporal) {
  const AnalysisOps& ops = ActiveAnalysisOps();
  l = NominalOrigin(l, pitchL);
  h = NominalOrigin(h, pitchH);
  s = NominalOrigin(s, pitchS);
  ExtendRows(s, pitchS, width, rows);
  for (uint32_t r = 0; 2 * r < rows; ++r) {
    // Low-pass rows are centred on even source rows, high-pass rows on odd ones, both reading the
    // margins filled above.
    ops.verticalLow(l + ptrdiff_t{r} * pitchL, s + ptrdiff_t{2 * r} * pitchS, pitchS, RoundUp(width, 4), factorL,
                    nonTemporal);
    if (2 * r + 1 < rows)
      ops.verticalHigh(h + ptrdiff_t{r} * pitchH, s + ptrdiff_t{2 * r + 1} * pitchS, pitchS, RoundUp(width, 4), factorH,
                       nonTemporal);
  }
}

}  // namespace

void mmxAnalysisA31(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS, uint32_t factorC) {
  // The mask keeps the factor to 16 bits, so no argument can be mistaken for kNoQuantiser and
  // switch quantisation off.
  LevelStep(a, pitchA, b, pitchB, c, pitchC, width, rows, s, pitchS, factorC & 0xFFFF, false);
}
void mmxAnalysisA32(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS) {
  LevelStep(a, pitchA, b, pitchB, c, pitchC, width, rows, s, pitchS, kNoQuantiser, false);
}
void mmxAnalysisA33(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS, uint32_t factorL, uint32_t factorH) {
  VerticalStep(l, pitchL, width, rows, h, pitchH, s, pitchS, factorL & 0xFFFF, factorH & 0xFFFF, false);
}
void mmxAnalysisA34(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS) {
  VerticalStep(l, pitchL, width, rows, h, pitchH, s, pitchS, kNoQuantiser, kNoQuantiser, false);
}

void mmxAnalysisB31(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS, uint32_t factorC) {
  // Same work as A31, with the rows of C streamed; A and B are still written through the cache.
  LevelStep(a, pitchA, b, pitchB, c, pitchC, width, rows, s, pitchS, factorC & 0xFFFF, true);
}
void mmxAnalysisB32(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS) {
  LevelStep(a, pitchA, b, pitchB, c, pitchC, width, rows, s, pitchS, kNoQuantiser, true);
}
void mmxAnalysisB33(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS, uint32_t factorL, uint32_t factorH) {
  VerticalStep(l, pitchL, width, rows, h, pitchH, s, pitchS, factorL & 0xFFFF, factorH & 0xFFFF, true);
}
void mmxAnalysisB34(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS) {
  // Both L and H are streamed here, as neither is read again within the step.
  VerticalStep(l, pitchL, width, rows, h, pitchH, s, pitchS, kNoQuantiser, kNoQuantiser, true);
}

}  // namespace kvkernels
