// JTimerThread.h - the keep-alive worker of the version-1 monitor manager control: every period
// it pings the monitor manager unless the host has been busy, and declares the link lost after
// two unanswered pings in a row.
//
// The worker exists exactly while the control is connected. It never waits for the control's
// lock: a tick that finds the lock busy is skipped, so that the control may delete the worker
// (which joins its thread) while holding the lock.
//
// Thread safety: constructed and destroyed by the control's thread; the worker's own thread calls
// the Owner only between a successful tryLockControl and unlockControl.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"

class JTimerThread : public JThread {
 public:
  // What the worker needs of the control.
  class Owner {
   public:
    virtual ~Owner() = default;
    // Takes the control's lock without waiting; true when taken.
    virtual bool tryLockControl() = 0;
    virtual void unlockControl() = 0;
    // The requests made since the link came up. REQUIRES: the lock is held.
    virtual int32_t requestsMade() = 0;
    // One ping with the control's time-out; a failure is thrown as a JError*.
    // REQUIRES: the lock is held.
    virtual void pingServer() = 0;
    // The link is lost (two pings failed): record the error and tell the control's window.
    // REQUIRES: the lock is held.
    virtual void keepAliveFailed() = 0;
  };

  static constexpr int kPeriodMs = 20000;
  // More requests than this in one period keep the link alive without a ping.
  static constexpr int32_t kBusyRequests = 4;
  static constexpr int kMissesForLoss = 2;

  // Arms the timer to expire one period from now and every period after, and starts the thread
  // at the lowest priority.
  JTimerThread(Owner* control, int periodMs = kPeriodMs);
  // Stops the loop, wakes the thread and joins it.
  ~JTimerThread() override;

  void run() override;

 private:
  Owner* control;
  JWaitableTimer timer;
  int32_t lastRequestCount = 0;
  std::atomic<int> running{1};
};
