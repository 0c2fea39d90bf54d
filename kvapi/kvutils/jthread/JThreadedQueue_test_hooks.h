// JThreadedQueue_test_hooks.h - seam for tests only: whether a queue has been asked to stop.
//
// Product code never includes this header.
#pragma once

#include "kvapi/kvutils/jthread/JThreadedQueue.h"

namespace kvtest {

template <class T>
struct ThreadedQueueHooks {
  // True from the moment stop sets the stop event until it clears it; does not consume it.
  static bool stopRequested(const JThreadedQueue<T>& queue) {
    return WaitForSingleObject(queue.stopEvent.handle, 0) == WAIT_OBJECT_0;
  }
};

}  // namespace kvtest
