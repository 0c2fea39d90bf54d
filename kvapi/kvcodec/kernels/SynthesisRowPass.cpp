// SynthesisRowPass.cpp - edge extension, vertical and horizontal passes of one synthesis level.
#include "kvapi/kvcodec/kernels/SynthesisRowPass.h"

#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {
namespace {

constexpr int RoundUp4(int n) { return (n + 3) & ~3; }

int16_t* Origin(int16_t* margin, uint32_t pitch) { return margin + NominalOffset(pitch, 0, 0); }

// Entry 0 of an intermediate row kept in row -4 of a plane: entry i at column i - 2.
int16_t* MarginRow(int16_t* margin) { return margin + 2; }

}  // namespace

SynthesisLevel::SynthesisLevel(const SynthesisOps& ops, const SynthesisBands& bands,
                               bool nonTemporal)
    : ops_(ops),
      b_(bands),
      nonTemporal_(nonTemporal),
      wL_((bands.w + 1) / 2),
      wH_(bands.w / 2),
      hL_((bands.h + 1) / 2),
      hH_(bands.h / 2),
      t0_{MarginRow(bands.ll), MarginRow(bands.ll + bands.llPitch)},
      t1_{MarginRow(bands.hl), MarginRow(bands.hl + bands.hlPitch)} {}

void SynthesisLevel::ExtendPair(int16_t* low, int16_t* high, ptrdiff_t pitch, int columns) {
  const size_t bytes = sizeof(int16_t) * static_cast<size_t>(columns);
  auto copyRow = [&](int16_t* plane, int to, int from, bool bottom) {
    ops_.storeBytes(reinterpret_cast<uint8_t*>(plane + to * pitch),
                    reinterpret_cast<const uint8_t*>(plane + from * pitch), bytes,
                    bottom && nonTemporal_);
  };
  copyRow(low, -1, 1, false);
  copyRow(low, -2, 2, false);
  copyRow(high, -1, 0, false);
  copyRow(high, -2, 1, false);
  const bool odd = (b_.h & 1) != 0;
  copyRow(low, hL_, odd ? hL_ - 2 : hL_ - 1, true);
  copyRow(low, hL_ + 1, odd ? hL_ - 3 : hL_ - 2, true);
  copyRow(high, hH_, odd ? hH_ - 1 : hH_ - 2, true);
  copyRow(high, hH_ + 1, odd ? hH_ - 2 : hH_ - 3, true);
}

void SynthesisLevel::ExtendVertically() {
  paired_ = -1;
  ExtendPair(Origin(b_.ll, b_.llPitch), Origin(b_.lh, b_.lhPitch), b_.llPitch, RoundUp4(wL_));
  ExtendPair(Origin(b_.hl, b_.hlPitch), Origin(b_.hh, b_.hhPitch), b_.hlPitch, RoundUp4(wH_));
}

void SynthesisLevel::PrepareRow(int r) {
  const int k = r / 2;
  const bool odd = (r & 1) != 0;
  const int16_t* ll = Origin(b_.ll, b_.llPitch) + static_cast<ptrdiff_t>(k) * b_.llPitch;
  const int16_t* lh = Origin(b_.lh, b_.lhPitch) + static_cast<ptrdiff_t>(k) * b_.lhPitch;
  const int16_t* hl = Origin(b_.hl, b_.hlPitch) + static_cast<ptrdiff_t>(k) * b_.hlPitch;
  const int16_t* hh = Origin(b_.hh, b_.hhPitch) + static_cast<ptrdiff_t>(k) * b_.hhPitch;
  if (odd && nonTemporal_) {
    ops_.prefetchOnce(ll + 2 * ptrdiff_t{b_.llPitch}, sizeof(int16_t) * RoundUp4(wL_));
    ops_.prefetchOnce(lh + 2 * ptrdiff_t{b_.llPitch}, sizeof(int16_t) * RoundUp4(wL_));
    ops_.prefetchOnce(hl + 2 * ptrdiff_t{b_.hlPitch}, sizeof(int16_t) * RoundUp4(wH_));
    ops_.prefetchOnce(hh + 2 * ptrdiff_t{b_.hlPitch}, sizeof(int16_t) * RoundUp4(wH_));
  }
  parity_ = odd ? 1 : 0;
  if (!odd && r + 1 < b_.h) {
    ops_.verticalPair(t0_[0], t0_[1], ll, lh, b_.llPitch, RoundUp4(wL_));
    ops_.verticalPair(t1_[0], t1_[1], hl, hh, b_.hlPitch, RoundUp4(wH_));
    paired_ = k;
  } else if (!odd || paired_ != k) {
    ops_.verticalPass(t0_[parity_], ll, lh, b_.llPitch, RoundUp4(wL_), odd);
    ops_.verticalPass(t1_[parity_], hl, hh, b_.hlPitch, RoundUp4(wH_), odd);
  }
  ExtendLinePair(t0_[parity_], wL_, t1_[parity_], wH_, (b_.w & 1) != 0);
}

void SynthesisLevel::HorizontalSteps(int16_t* v, int firstStep, int steps) const {
  const HorizontalRows rows = Rows();
  ops_.horizontalPass(v, rows.l + 4 * firstStep, rows.h + 4 * firstStep, steps);
}

void ExtendLinePair(int16_t* l, int wL, int16_t* h, int wH, bool oddRule) {
  l[-1] = l[1];
  l[-2] = l[2];
  h[-1] = h[0];
  h[-2] = h[1];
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
    : level_(level), x_(x), xPitch_(xPitch), w_(w), t2_(MarginRow(x)) {}

void SynthesisTopLevel::PrepareRow(int r) {
  level_.PrepareRow(r);
  level_.HorizontalSteps(t2_, 0, (w_ + 7) / 8);
  row_ = Origin(x_, xPitch_) + static_cast<ptrdiff_t>(r) * xPitch_;
  // T2 and the high-band row form one line of 2w samples; an odd w takes the odd-length rule.
  ExtendLinePair(t2_, w_, row_, w_, (w_ & 1) != 0);
}

void SynthesisTopLevel::Groups(int16_t* v, int firstGroup, int groups) const {
  level_.ops().horizontalPass(v, t2_ + 4 * firstGroup, row_ + 4 * firstGroup, groups);
}

void SynthesisTopLevel::PrefetchRow(int r) const {
  level_.ops().prefetchOnce(Origin(x_, xPitch_) + static_cast<ptrdiff_t>(r) * xPitch_,
                            sizeof(int16_t) * static_cast<size_t>(w_));
}

}  // namespace kvkernels
