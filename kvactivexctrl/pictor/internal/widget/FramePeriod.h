// FramePeriod.h - the display widget's frame period and timer period from a source's rates.
//
// Rates are in hundredths per second. A single field is shown when the decoder's field parity is
// 1 or 2 (odd or even fields only). Every period is at least 10 ms. The timer runs at the period
// rounded down to a multiple of 10 ms when the period is a multiple of 10, is 40 ms or more, or
// (at the start of a file) always; otherwise at 10 ms.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

struct FramePeriod {
  int32_t period;       // ms between frames
  int32_t timerPeriod;  // ms of the frame timer
  bool lowPriority;     // a slow source: the rendering thread runs at the lowest priority
};

// The rates-based period of a file (and, after a parity change, of board and in-process parts):
// 200000 / C for a single field at C = N, else 100000 / C, divided by `playRate` when
// `applyPlayRate`. Low priority below an effective rate of 2500. A rate of 0 or less gives 10 ms.
FramePeriod fileFramePeriod(int32_t nominal, int32_t effective, double playRate, int32_t parity, bool applyPlayRate,
                            bool fileTimer);
// A network part's period from the display rate F = (N + 6) / 100 and the receiver's skip value S:
// 2000 / F (single field) or 1000 / F for S = 0, else (S + 1) x 1000 / F. Low priority for S >= 2.
FramePeriod networkFramePeriod(int32_t nominal, int32_t parity, int32_t skip);
// Board and in-process parts at the start: 2000 / F (single field) or 1000 / F.
FramePeriod liveFramePeriod(int32_t nominal, int32_t parity);
// The period of a part of `category` (1 file, 2 network, 3 board, 4 in-process) when rendering
// starts; other categories are paced like board parts.
FramePeriod startFramePeriod(int32_t category, int32_t nominal, int32_t effective, double playRate, int32_t parity,
                             int32_t skip);
// The timer period of `period` by the rule above.
int32_t timerPeriodOf(int32_t period, bool file);
