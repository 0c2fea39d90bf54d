// CKVError.cpp - the one-slot error mailbox.
#include "kvactivexctrl/pictor/internal/base/CKVError.h"

#include "kvapi/kvutils/base/JError.h"
#include "platform/kernel/debugout.h"

// Hands errors from posting threads to the waiting thread through one slot. Both sides loop,
// rechecking the slot and the running state under the lock after each wake-up.
CKVError::CKVError() = default;

CKVError::~CKVError() {
  if (running.load()) stop();
}

void CKVError::post(LONG sourceId, LONG code) {
  for (;;) {
    {
      JAutoLock hold(mutex);
      if (!running.load()) {
        taken.set();  // passes the wake-up of stop on to the next waiting poster
        return;
      }
      if (!full) {
        slotSourceId = sourceId;
        slotCode = code;
        full = true;
        break;
      }
    }
    taken.wait();
  }
  posted.set();
}

bool CKVError::wait(LONG* sourceId, LONG* code) {
  for (;;) {
    {
      JAutoLock hold(mutex);
      // Tested before running, so an error still in the slot at stop is delivered before wait
      // returns false.
      if (full) {
        *sourceId = slotSourceId;
        *code = slotCode;
        full = false;
        break;
      }
      if (!running.load()) return false;
    }
    posted.wait();
  }
  taken.set();
  return true;
}

void CKVError::stop() {
  {
    JAutoLock hold(mutex);
    // Cleared before the flags are set, so that woken threads see the stop instead of waiting
    // again.
    running.store(false);
  }
  posted.set();
  taken.set();
  try {
    join();
  } catch (JError* error) {
    delete error;
  } catch (...) {
    OutputDebugStringA("Unknown error...\n");
  }
}
