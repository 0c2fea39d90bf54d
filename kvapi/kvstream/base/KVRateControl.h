// KVRateControl.h - holds wavelet-coded video near a constant bandwidth through per-band quantisers.
//
// One quality (0 to 100, higher is finer) maps to a band table of 42 quantiser entries. After
// each group of coded frames, update compares the sizes produced with the target and picks the
// quality for the next group: a size table predicts a group's size at each quality, corrected by
// adaptive factors for the coder (correction factor), the picture area (size factor) and the
// group's temporal make-up (temporal factor). Fixed point with 256 as unity throughout. A negative
// bandwidth selects stepping mode, which walks the qualities up (first size non-zero) or down.
// When a prediction is 0 (a picture under 405 pixels) the factors are not adapted; a group whose
// first size is 0 leaves the temporal factor as it was.
//
// Thread safety: none; one owner thread uses a controller and the band table it fills.
#pragma once

#include <cstdint>

struct KVBandEntry {
  int32_t scale;     // 262144 / bin width, the multiplier that stands in for the division
  int32_t binWidth;  // quantiser step
};

class KVRateControl {
 public:
  static constexpr int32_t kBands = 42;
  static constexpr int32_t kMaxQuality = 100;

  // Computes the tables, then reset with the same arguments.
  KVRateControl(KVBandEntry* bands, int32_t bandwidth, int32_t width, int32_t height, int32_t temporalLevel);
  virtual ~KVRateControl() = default;

  // Restarts for a new target (bandwidth per frame) or picture; fills `bands` for the starting
  // quality, which the size table alone decides.
  void reset(KVBandEntry* bands, int32_t bandwidth, int32_t width, int32_t height, int32_t temporalLevel);
  // One control step with the coded sizes of the last group (group-length values, first frame
  // first); fills `bands` and returns the new quality.
  virtual int32_t update(KVBandEntry* bands, const int32_t* sizes);
  // Fills `bands` for `quality` (negative: the current one) without changing any state.
  void computeBands(KVBandEntry* bands, int32_t quality) const;
  // The predicted size of a group at `quality`.
  int32_t predictSize(int32_t quality) const;
  int32_t getQuality() const { return currentQuality; }

 private:
  static constexpr int32_t kFirstStep = 47;
  static constexpr int32_t kLastStep = 199;

  // The largest quality from 100 down to 1 predicted below `limit`; 0 when none is.
  int32_t qualityBelow(int64_t limit) const;
  int32_t stepOf(int32_t index) const { return steps[index - kFirstStep]; }
  int32_t scaleOf(int32_t index) const { return scales[index - kFirstStep]; }

  int32_t currentQuality = 0;
  int32_t previousQuality = 0;
  int32_t correctionFactor = 600;
  int32_t sizeFactor = 256;
  int32_t temporalFactor = 256;
  int32_t excess = 0;
  int32_t averageGroupSize = 0;
  int32_t targetGroupSize = 0;
  int32_t groupLength = 1;
  int32_t sizeTable[kMaxQuality + 1];
  int32_t steps[kLastStep - kFirstStep + 1];
  int32_t scales[kLastStep - kFirstStep + 1];
  const int32_t minimumCorrection = 160;
  const int32_t averagingShift = 7;
  const int32_t baseBandLevel = 11;
};
