// JMutex.h - a re-entrant critical section and its scope guard JAutoLock.
//
// Thread safety: any thread may lock; the owner may lock again and must unlock as often.
// tryLock never waits.
#pragma once

#include "platform/win32.h"

class JMutex {
 public:
  JMutex();
  virtual ~JMutex();
  JMutex(const JMutex&) = delete;
  JMutex& operator=(const JMutex&) = delete;

  void lock();
  void unlock();
  // True when the mutex was entered.
  bool tryLock();

 private:
  CRITICAL_SECTION section;
};

// Holds `mutex` locked from construction to destruction, on every exit from the scope.
class JAutoLock {
 public:
  explicit JAutoLock(JMutex& mutex);
  virtual ~JAutoLock();
  JAutoLock(const JAutoLock&) = delete;
  JAutoLock& operator=(const JAutoLock&) = delete;

 private:
  JMutex* mutex;
};
