// SynthesisRowPass.cpp - edge extension, vertical and horizontal passes of one synthesis level.
#include "kvapi/kvcodec/kernels/SynthesisRowPass.h"

#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {
namespace {

// Rounds a non-negative column count up to whole groups of 4, so 5 becomes 8 and 8 stays 8. The
// vertical work may thus cover up to three columns past a band's width.
constexpr int RoundUp4(int n) { return (n + 3) & ~3; }

// Turns a margin origin into the address of sample (0, 0), so that negative row numbers reach the
// margin.
int16_t* Origin(int16_t* margin, uint32_t pitch) { return margin + NominalOffset(pitch, 0, 0); }

// Entry 0 of an intermediate row kept in row -4 of a plane: entry i at column i - 2.
int16_t* MarginRow(int16_t* margin) { return margin + 2; }

}  // namespace

// For an odd size the low band gets the extra entry: w = 7 gives wL = 4 and wH = 3.
SynthesisLevel::SynthesisLevel(const SynthesisOps& ops, const SynthesisBands& bands, bool nonTemporal)
    : opsTable(ops),
      bands(bands),
      nonTemporalStores(nonTemporal),
      wL((bands.w + 1) / 2),
      wH(bands.w / 2),
      hL((bands.h + 1) / 2),
      hH(bands.h / 2),
      t0{MarginRow(bands.ll), MarginRow(bands.ll + bands.llPitch)},
      t1{MarginRow(bands.hl), MarginRow(bands.hl + bands.hlPitch)} {}

// Mirrors the interleaved line, low row k at position 2k and high row k at 2k + 1, about its first
// and last positions. The single pitch steps through both planes.
void SynthesisLevel::ExtendPair(int16_t* low, int16_t* high, ptrdiff_t pitch, int columns) {
  const size_t bytes = sizeof(int16_t) * static_cast<size_t>(columns);
  auto copyRow = [&](int16_t* plane, int to, int from, bool bottom) {
    opsTable.storeBytes(reinterpret_cast<uint8_t*>(plane + to * pitch),
                        reinterpret_cast<const uint8_t*>(plane + from * pitch), bytes, bottom && nonTemporalStores);
  };
  copyRow(low, -1, 1, false);
  copyRow(low, -2, 2, false);
  copyRow(high, -1, 0, false);
  copyRow(high, -2, 1, false);
  // With h = 8, low rows 4 and 5 copy 3 and 2, and high rows 4 and 5 copy 2 and 1. With h = 7, low
  // rows 4 and 5 copy 2 and 1, and high rows 3 and 4 copy 2 and 1. At h = 4 the last source is
  // high row -1, so the top must be filled first.
  const bool odd = (bands.h & 1) != 0;
  copyRow(low, hL, odd ? hL - 2 : hL - 1, true);
  copyRow(low, hL + 1, odd ? hL - 3 : hL - 2, true);
  copyRow(high, hH, odd ? hH - 1 : hH - 2, true);
  copyRow(high, hH + 1, odd ? hH - 2 : hH - 3, true);
}

void SynthesisLevel::ExtendVertically() {
  // Forgets any earlier pairing, so an odd row cannot reuse intermediate rows built before this
  // extension.
  paired = -1;
  ExtendPair(Origin(bands.ll, bands.llPitch), Origin(bands.lh, bands.lhPitch), bands.llPitch, RoundUp4(wL));
  ExtendPair(Origin(bands.hl, bands.hlPitch), Origin(bands.hh, bands.hhPitch), bands.hlPitch, RoundUp4(wH));
}

void SynthesisLevel::PrepareRow(int r) {
  const int k = r / 2;
  const bool odd = (r & 1) != 0;
  const int16_t* ll = Origin(bands.ll, bands.llPitch) + static_cast<ptrdiff_t>(k) * bands.llPitch;
  const int16_t* lh = Origin(bands.lh, bands.lhPitch) + static_cast<ptrdiff_t>(k) * bands.lhPitch;
  const int16_t* hl = Origin(bands.hl, bands.hlPitch) + static_cast<ptrdiff_t>(k) * bands.hlPitch;
  const int16_t* hh = Origin(bands.hh, bands.hhPitch) + static_cast<ptrdiff_t>(k) * bands.hhPitch;
  parity = odd ? 1 : 0;
  // Rows 6 and 7 share k = 3 and are built together. With h = 5, row 4 has no partner and takes
  // the single pass below.
  if (!odd && r + 1 < bands.h) {
    opsTable.verticalPair(t0[0], t0[1], ll, lh, bands.llPitch, RoundUp4(wL));
    opsTable.verticalPair(t1[0], t1[1], hl, hh, bands.hlPitch, RoundUp4(wH));
    paired = k;
  } else if (!odd || paired != k) {
    // Also reached when a window starts on an odd row: starting at row 3, nothing has been paired
    // for k = 1, so the row is built alone.
    opsTable.verticalPass(t0[parity], ll, lh, bands.llPitch, RoundUp4(wL), odd);
    opsTable.verticalPass(t1[parity], hl, hh, bands.hlPitch, RoundUp4(wH), odd);
  }
  // Must follow the vertical pass, whose rounded column count covers the entries just past wL and
  // wH that the extension sets.
  ExtendLinePair(t0[parity], wL, t1[parity], wH, (bands.w & 1) != 0);
}

void SynthesisLevel::HorizontalSteps(int16_t* v, int firstStep, int steps) const {
  const HorizontalRows rows = Rows();
  opsTable.horizontalPass(v, rows.l + 4 * firstStep, rows.h + 4 * firstStep, steps);
}

void ExtendLinePair(int16_t* l, int wL, int16_t* h, int wH, bool oddRule) {
  l[-1] = l[1];
  l[-2] = l[2];
  h[-1] = h[0];
  h[-2] = h[1];
  // For 7 samples (wL = 4, wH = 3), l[4] and l[5] take l[2] and l[1], while h[3] and h[4] take
  // h[2] and h[1]. For 8 samples, l[4] and l[5] take l[3] and l[2], while h[4] and h[5] take h[2]
  // and h[1].
  if (oddRule) {
    l[wL] = l[wL - 2];
    l[wL + 1] = l[wL - 3];
    h[wH] = h[wH - 1];
    h[wH + 1] = h[wH - 2];
  } else {
    l[wL] = l[wL - 1];
    l[wL + 1] = l[wL - 2];
    h[wH] = h[wH - 2];
    h[wH + 1] = h[wH - 3];
  }
}

SynthesisTopLevel::SynthesisTopLevel(SynthesisLevel& level, int16_t* x, uint32_t xPitch, int w)
    : level(level), x(x), xPitch(xPitch), w(w), t2(MarginRow(x)) {}

void SynthesisTopLevel::PrepareRow(int r) {
  level.PrepareRow(r);
  // Needs the rows that level.PrepareRow has just built. Whole steps can overshoot: w = 20 runs 3
  // steps for 24 values, and the extension below then replaces entries 20 and 21.
  level.HorizontalSteps(t2, 0, (w + 7) / 8);
  // X is indexed by r itself, not r / 2, because this level doubles the width only.
  row = Origin(x, xPitch) + static_cast<ptrdiff_t>(r) * xPitch;
  // T2 and the high-band row form one line of 2w samples; an odd w takes the odd-length rule.
  ExtendLinePair(t2, w, row, w, (w & 1) != 0);
}

void SynthesisTopLevel::Groups(int16_t* v, int firstGroup, int groups) const {
  level.ops().horizontalPass(v, t2 + 4 * firstGroup, row + 4 * firstGroup, groups);
}

}  // namespace kvkernels
