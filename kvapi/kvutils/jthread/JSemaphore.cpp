// JSemaphore.cpp - the semaphore wrapper.
#include "kvapi/kvutils/jthread/JSemaphore.h"

#include "kvapi/kvutils/base/JError.h"

// Wraps a system semaphore and turns failed calls into thrown errors. The count that release
// returns is the one before the addition: releasing 2 at count 3 returns 3.
JSemaphore::JSemaphore(int32_t initialCount, int32_t maximumCount) {
  const HANDLE semaphore = CreateSemaphoreA(nullptr, initialCount, maximumCount, nullptr);
  if (semaphore == 0) throw new JSysError(GetLastError(), "CreateSemaphore", __FILE__, __LINE__);
  handle = semaphore;
}

int32_t JSemaphore::release(int32_t count) {
  LONG previous = 0;
  if (!ReleaseSemaphore(handle, count, &previous))
    throw new JSysError(GetLastError(), "ReleaseSemaphore", __FILE__, __LINE__);
  return previous;
}
