// MultiMFPSynchronizer_test_hooks.h - seams for tests only: the wall clock of the synchronisers
// and their marker timer.
//
// Product code never includes this header.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jtime/JTime.h"

class MultiMFPSynchronizer;

namespace kvtest {

// Every synchroniser reads the wall clock through `clock` from now on; null restores JTime::now.
void setSynchronizerClock(JTime (*clock)());

struct SynchronizerHooks {
  // The relative due time, in microseconds, of the marker timer last armed by armStopAt.
  static int64_t armedWait(const MultiMFPSynchronizer& synchronizer);
  // Whether the timer thread is running.
  static bool timerThreadRunning(const MultiMFPSynchronizer& synchronizer);
  // Makes the armed marker timer fire now.
  static void fireMarkerTimer(MultiMFPSynchronizer& synchronizer);
};

}  // namespace kvtest
