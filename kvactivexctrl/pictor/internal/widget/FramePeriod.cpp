// FramePeriod.cpp - frame and timer periods of the rendering thread.
#include "kvactivexctrl/pictor/internal/widget/FramePeriod.h"

namespace {

constexpr int32_t kFloorMs = 10;

bool singleField(int32_t parity) { return parity == 1 || parity == 2; }

int32_t floored(int64_t period) { return period < kFloorMs ? kFloorMs : static_cast<int32_t>(period); }

}  // namespace

int32_t timerPeriodOf(int32_t period, bool file) {
  // Examples: 45 gives 40, 30 stays 30, and 33 gives 10, or 30 for a file. The division cuts the
  // last digit, so the timer never runs slower than the frames.
  if (period % 10 == 0 || period >= 40 || file) return period / 10 * 10;
  return 10;
}

FramePeriod fileFramePeriod(int32_t nominal, int32_t effective, double playRate, int32_t parity, bool applyPlayRate,
                            bool fileTimer) {
  int64_t period = kFloorMs;
  if (effective > 0) {
    // Rates are in hundredths, so 2500 gives 100000 / 2500 = 40 ms, or 80 ms for a single field.
    // The doubling needs equal nominal and effective rates.
    period = ((nominal == effective && singleField(parity)) ? 200000 : 100000) / effective;
    // A play rate of 2.0 turns 40 ms into 20 ms. Zero and negative rates are ignored, which also
    // avoids a division by zero.
    if (applyPlayRate && playRate > 0.0) period = static_cast<int64_t>(static_cast<double>(period) / playRate);
  }
  const int32_t ms = floored(period);
  return FramePeriod{ms, timerPeriodOf(ms, fileTimer), effective < 2500};
}

FramePeriod networkFramePeriod(int32_t nominal, int32_t parity, int32_t skip) {
  // Adding 6 lifts rates just below a whole number: 2997 gives 3003 / 100 = 30. Nominal rates
  // under 94 give 0 and keep the 10 ms floor.
  const int32_t displayRate = (nominal + 6) / 100;
  int64_t period = kFloorMs;
  if (displayRate > 0) {
    if (skip <= 0)
      period = (singleField(parity) ? 2000 : 1000) / displayRate;
    else
      period = (int64_t{skip} + 1) * 1000 / displayRate;
  }
  const int32_t ms = floored(period);
  return FramePeriod{ms, timerPeriodOf(ms, false), skip >= 2};
}

FramePeriod liveFramePeriod(int32_t nominal, int32_t parity) {
  const int32_t displayRate = (nominal + 6) / 100;
  const int32_t ms = floored(displayRate > 0 ? (singleField(parity) ? 2000 : 1000) / displayRate : kFloorMs);
  return FramePeriod{ms, timerPeriodOf(ms, false), false};
}

FramePeriod startFramePeriod(int32_t category, int32_t nominal, int32_t effective, double playRate, int32_t parity,
                             int32_t skip) {
  switch (category) {
    case 1: return fileFramePeriod(nominal, effective, playRate, parity, true, true);
    case 2: return networkFramePeriod(nominal, parity, skip);
    default: return liveFramePeriod(nominal, parity);
  }
}
