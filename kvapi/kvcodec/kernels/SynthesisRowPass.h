// SynthesisRowPass.h - the row pass that every synthesis member shares: one two-dimensional level,
// and the horizontal-only top level of the two-stage members.
//
// A level is given by its four bands LL, LH, HL, HH (margin origins and pitches) and the size w x h
// of its output. Rows of LH are located with LH's pitch and their neighbours addressed with LL's
// pitch; likewise HH with HL's. The level works in the bands' margins only: rows -2, -1 and the two
// rows after each band (vertical edge extension) and rows -4 and -3 of LL and HL (the intermediate
// rows T0 and T1 of even and of odd output rows, entry i at column i - 2). No sample inside a band
// changes.
//
// Thread safety: an object works on one call's planes; no two objects may share planes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/kvcodec/kernels/SynthesisOps.h"

namespace kvkernels {

struct SynthesisBands {
  int16_t* ll;
  uint32_t llPitch;
  int16_t* lh;
  uint32_t lhPitch;
  int16_t* hl;
  uint32_t hlPitch;
  int16_t* hh;
  uint32_t hhPitch;
  int w;  // output width of the level
  int h;  // output height of the level
};

// The two rows a horizontal pass reads: entry 0 of the low and of the high row.
struct HorizontalRows {
  const int16_t* l;
  const int16_t* h;
};

class SynthesisLevel {
 public:
  // `nonTemporal` selects build B's store policy (same bytes as build A).
  SynthesisLevel(const SynthesisOps& ops, const SynthesisBands& bands, bool nonTemporal);

  // Writes the vertical edge extension of all four bands (top before bottom).
  void ExtendVertically();

  // Builds T0 and T1 for output row r and extends them horizontally (left end first). An even row
  // that has an odd row after it builds that row's T0 and T1 too, from the same band rows; the odd
  // row then only extends them.
  void PrepareRow(int r);

  // Horizontal pass steps firstStep to firstStep + steps - 1 over T0 and T1 into v (8 per step).
  void HorizontalSteps(int16_t* v, int firstStep, int steps) const;

  // T0 and T1 of the row prepared last.
  HorizontalRows Rows() const { return {t0[parity], t1[parity]}; }

  const SynthesisOps& ops() const { return opsTable; }
  bool nonTemporal() const { return nonTemporalStores; }

 private:
  void ExtendPair(int16_t* low, int16_t* high, ptrdiff_t pitch, int columns);

  const SynthesisOps& opsTable;
  SynthesisBands bands;
  bool nonTemporalStores;
  int wL, wH, hL, hH;
  int16_t* t0[2];   // entry 0 of T0 for even and odd rows
  int16_t* t1[2];   // entry 0 of T1 for even and odd rows
  int parity = 0;   // of the row prepared last
  int paired = -1;  // k of the odd row built with its even row
};

// Extends a line pair for the horizontal pass, the left end first: low band `l` of wL entries and
// high band `h` of wH entries. The right end follows the rule of an odd-length line (oddRule) or of
// an even-length one.
void ExtendLinePair(int16_t* l, int wL, int16_t* h, int wH, bool oddRule);

// The horizontal-only top level of the two-stage members: the level's output row (T2, w values) in
// row -4 of the top high band X, extended with X's row r as a line of 2w samples.
class SynthesisTopLevel {
 public:
  SynthesisTopLevel(SynthesisLevel& level, int16_t* x, uint32_t xPitch, int w);

  // Makes T2 for output row r and extends it and X's row r; X's margin columns -2, -1, w, w + 1 of
  // that row receive the extension.
  void PrepareRow(int r);

  // Output groups firstGroup to firstGroup + groups - 1 of the row prepared last (8 per group).
  void Groups(int16_t* v, int firstGroup, int groups) const;

  // T2 and X's row of the row prepared last.
  HorizontalRows Rows() const { return {t2, row}; }

 private:
  SynthesisLevel& level;
  int16_t* x;
  uint32_t xPitch;
  int w;
  int16_t* t2;             // entry 0 of T2
  int16_t* row = nullptr;  // column 0 of X's row r
};

}  // namespace kvkernels
