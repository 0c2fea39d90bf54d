// JSemaphore.h - an unnamed counting semaphore.
//
// Thread safety: release and wait may run on any thread.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jthread/JWaitableObject.h"

class JSemaphore : public JWaitableObject {
 public:
  // Raises JSysError "CreateSemaphore" on failure.
  JSemaphore(int32_t initialCount, int32_t maximumCount);

  // Adds `count` and returns the count before. Raises JSysError "ReleaseSemaphore" when the
  // release fails, for instance beyond the maximum (the count is then unchanged).
  int32_t release(int32_t count = 1);
};
