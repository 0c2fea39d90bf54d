// KVRateControl.cpp - the size and step tables, the control step and the band table.
#include "kvapi/kvstream/base/KVRateControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Closes a loop between coded sizes and quantiser steps. The constructor builds the tables once
// and reset picks a first quality; each update then corrects the prediction factors from the sizes
// just produced, and qualityBelow searches predictSize for the next quality. computeBands turns
// that quality into the band table.
constexpr int32_t kUnity = 256;
constexpr int32_t kMaximumCorrection = 1024;
constexpr int32_t kReferenceArea = 360 * 288;
constexpr int32_t kDiscarded[2] = {5, 65280};

int32_t narrow(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Band level of entry `e`: the lowest band 220 = 20 x base level 11, in steps of 20 per level.
int32_t bandLevel(int32_t e) {
  if (e == 0) return 300;
  if (e <= 2) return 320;
  if (e >= 30) return 220;
  // Entry 12 has group 1 and is a lower one, giving 260; entry 13 gives 280.
  const int32_t group = (e - 3) / 9;    // 0 for 3-11, 1 for 12-20, 2 for 21-29
  const bool lower = (e - 3) % 3 == 0;  // 3, 6, 9, 12, ...
  return 300 - 20 * group - (lower ? 20 : 0);
}

}  // namespace

KVRateControl::KVRateControl(KVBandEntry* bands, int32_t bandwidth, int32_t width, int32_t height,
                             int32_t temporalLevel) {
  // The exponent offset -40 is 20 x (9 - base level 11).
  for (int32_t q = 0; q <= kMaxQuality; ++q)
    sizeTable[q] = static_cast<int32_t>(4800.0 * std::pow(1.027, q + 20 * (9 - baseBandLevel)));
  for (int32_t j = kFirstStep; j <= kLastStep; ++j) {
    // Twenty indices double the step: index 100 gives step 32 and scale 8192.
    steps[j - kFirstStep] = static_cast<int32_t>(std::exp2(j / 20.0));
    scales[j - kFirstStep] = 262144 / steps[j - kFirstStep];
  }
  reset(bands, bandwidth, width, height, temporalLevel);
}

int32_t KVRateControl::predictSize(int32_t q) const {
  int64_t t = sizeTable[std::clamp(q, 0, kMaxQuality)];
  if (groupLength > 1) t = (temporalFactor * t + 128) >> 8;
  t = (sizeFactor * t + 128) >> 8;
  return narrow((t * correctionFactor) >> 8);
}

int32_t KVRateControl::qualityBelow(int64_t limit) const {
  // Predictions do not fall as quality rises, so searching from the top finds the finest quality
  // that fits.
  for (int32_t q = kMaxQuality; q >= 1; --q)
    if (predictSize(q) < limit) return q;
  return 0;
}

void KVRateControl::reset(KVBandEntry* bands, int32_t bandwidth, int32_t width, int32_t height, int32_t temporalLevel) {
  previousQuality = currentQuality;
  groupLength = 1 << std::clamp(temporalLevel, 0, 16);
  sizeFactor = narrow(int64_t{width} * height * kUnity / kReferenceArea);
  // Starting at 600/256, about 2.3 times the table's size, makes the first quality a cautious one.
  correctionFactor = 600;
  temporalFactor = kUnity;
  excess = 0;
  averageGroupSize = targetGroupSize = narrow(int64_t{bandwidth} * groupLength);
  currentQuality = qualityBelow(targetGroupSize);
  computeBands(bands, currentQuality);
}

int32_t KVRateControl::update(KVBandEntry* bands, const int32_t* sizes) {
  if (targetGroupSize < 0) {
    if (sizes[0] != 0) {
      // The walk wraps: going up, 99 is followed by 0; going down, 1 is followed by 100.
      if (++currentQuality >= kMaxQuality) currentQuality = 0;
    } else if (--currentQuality <= 0) {
      currentQuality = kMaxQuality;
    }
    computeBands(bands, currentQuality);
    return currentQuality;
  }
  previousQuality = currentQuality;
  int64_t p = predictSize(previousQuality);
  int64_t s = 0;
  for (int32_t i = 0; i < groupLength; ++i) s += sizes[i];
  if (groupLength > 1 && sizes[0] != 0) {
    const uint64_t ratio = static_cast<uint64_t>(s) * kUnity / static_cast<uint32_t>(sizes[0]);
    // Averages old and new: a first frame of 1000 in a group of 2500 gives ratio 640, which moves
    // a factor of 256 to 448.
    const uint64_t mixed = (ratio + static_cast<uint32_t>(temporalFactor) + 1) / 2;
    temporalFactor = narrow(std::clamp<int64_t>(static_cast<int64_t>(std::min<uint64_t>(mixed, INT32_MAX)), kUnity,
                                                int64_t{384} * groupLength));
    // Predicted again with the new temporal factor, so the correction factor below absorbs just
    // the error that remains.
    p = predictSize(previousQuality);
  }
  if (p > 0) {
    // A group at half its prediction or less, at quality 50 or above, does not push an already low
    // factor further down; one resting at the minimum returns to unity.
    const bool hold = s <= p / 2 && previousQuality >= 50 && correctionFactor <= kUnity;
    if (hold) {
      if (correctionFactor == minimumCorrection) correctionFactor = kUnity;
    } else {
      // Both formulas give 256, no change, at s = p. Growth is steeper than decay: s = 2p raises
      // the factor by a quarter, while s = 0 lowers it by an eighth.
      const int64_t m = s > p ? 192 + (s * 64) / p : 224 + (s * 32) / p;
      const int64_t adapted = (m * correctionFactor + 128) >> 8;
      correctionFactor = narrow(std::max<int64_t>(std::min<int64_t>(adapted, kMaximumCorrection), minimumCorrection));
    }
    if ((s > 3 * p || s > ((3 * int64_t{targetGroupSize}) >> 1)) && correctionFactor < 384) {
      const int64_t v = correctionFactor * s / p;
      if (v > correctionFactor) correctionFactor = narrow(v);
    }
  }
  // Oversized groups enter the average with weight 1/32 and the others with 1/256, so overshoot is
  // answered faster.
  const int32_t k = s > targetGroupSize ? averagingShift - 2 : averagingShift + 1;
  averageGroupSize = narrow((((int64_t{1} << k) - 1) * averageGroupSize + s + (int64_t{1} << (k - 1))) >> k);
  const int64_t newExcess = int64_t{excess} + s - targetGroupSize;
  // Unused bandwidth is not saved up: once the balance turns negative, both the excess and the
  // average start afresh.
  if (newExcess < 0) {
    excess = 0;
    averageGroupSize = targetGroupSize;
  } else {
    excess = narrow(newExcess);
  }
  // The limit mirrors the average around the target: target 10000 with average 10400 leaves 9600.
  currentQuality = qualityBelow(2 * int64_t{targetGroupSize} - averageGroupSize);
  computeBands(bands, currentQuality);
  return currentQuality;
}

void KVRateControl::computeBands(KVBandEntry* bands, int32_t quality) const {
  const int32_t q = quality < 0 ? currentQuality : std::min(quality, kMaxQuality);
  for (int32_t e = 0; e < kBands; ++e) {
    if (e <= 2 && q <= 40) {
      bands[e] = {kDiscarded[0], kDiscarded[1]};
      continue;
    }
    const int32_t x = bandLevel(e) - (e >= 30 && q < 20 ? 20 : q);
    if (x < 180) {
      bands[e] = {scaleOf(x), stepOf(x)};
    } else {
      // Step and scale multiply to about 2^18, or 2^(360/20), so the mirrored index swaps their
      // roles: x = 200 reads index 160 and gets scale 256, bin width 1024.
      const int32_t y = 360 - x;
      bands[e] = {stepOf(y), scaleOf(y)};
    }
  }
}
