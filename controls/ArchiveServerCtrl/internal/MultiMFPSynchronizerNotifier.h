// MultiMFPSynchronizerNotifier.h - what a synchroniser tells its owner when playback reaches the
// target it was asked to stop at.
//
// Thread safety: markerReached runs on the synchroniser's timer thread (or on the thread that
// found the target passed); an implementation only queues the news and returns.
#pragma once

#include "kvapi/kvutils/jtime/JTime.h"

class MultiMFPSynchronizerNotifier {
 public:
  // Playback has reached `time`: `kind` 0 playing forward, 1 playing backward.
  virtual void markerReached(int kind, JTime time) = 0;

 protected:
  ~MultiMFPSynchronizerNotifier() = default;
};
