// JRateMeter.cpp - the rate of a repeated event over its last N-1 intervals.
#include "kvactivexctrl/pictor/internal/widget/JRateMeter.h"

#include <cstddef>

JRateMeter::JRateMeter(int n)
    : ring(static_cast<size_t>(n), 0), count(n), scaledFrequency(static_cast<double>(n - 1) * frequency) {}

double JRateMeter::tick() {
  newest = (newest + 1) % count;
  oldest = (oldest + 1) % count;
  ring[static_cast<size_t>(newest)] = readCounter();
  const int64_t span = ring[static_cast<size_t>(newest)] - ring[static_cast<size_t>(oldest)];
  return span != 0 ? scaledFrequency / static_cast<double>(span) : 0.0;
}
