// critsec.cpp - critical sections over a recursive mutex.
#include "platform/kernel/critsec.h"

#include <mutex>

#include "platform/kernel/thread_internal.h"

// Holds the recursive mutex behind a section, allocated by Initialize and freed by Delete, so the
// other calls are valid only between those two.
struct CriticalSectionState {
  std::recursive_mutex mutex;
};

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->state = new CriticalSectionState; }

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete cs->state;
  cs->state = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  // Comes before the lock, so a thread held here has not yet entered through this call.
  kvkernel::parkIfSuspended();
  cs->state->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->state->mutex.try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->state->mutex.unlock(); }
