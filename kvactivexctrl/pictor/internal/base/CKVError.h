// CKVError.h - the display control's error mailbox: one slot for an error (source id, code)
// posted by a worker thread and taken by the mailbox's own thread.
//
// The owner derives from it and overrides run (JThread) with its error loop: while isRunning,
// wait for the next error and handle it. A second poster waits until the thread has taken the
// first error, so errors are delivered one at a time in posting order. stop marks the mailbox
// stopped, wakes the thread and any waiting poster, and joins the thread; posts after that are
// dropped silently. The owner stops the mailbox in its own destructor (its run must not outlive
// it); the destructor here stops it when that was not done.
//
// Thread safety: post may run on any thread; wait on the mailbox thread only; stop and the
// destructor on the owner's thread, never on the mailbox thread. The lock guards the slot only:
// nobody holds it while waiting.
#pragma once

#include <atomic>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "platform/win32.h"

class CKVError : public JThread {
 public:
  CKVError();
  ~CKVError() override;
  CKVError(const CKVError&) = delete;
  CKVError& operator=(const CKVError&) = delete;

  // Stores the error once the slot is free and wakes the mailbox thread; drops it when the
  // mailbox is stopped (also while waiting for the slot).
  void post(LONG sourceId, LONG code);
  // Blocks until an error is posted or the mailbox stops. True with the error taken (the slot is
  // free again); false once stopped with no error left.
  bool wait(LONG* sourceId, LONG* code);
  // Idempotent. A JError from the join is deleted; anything else thrown is written to the
  // debugger output as "Unknown error...".
  void stop();
  bool isRunning() const { return running.load(); }

 private:
  std::atomic<bool> running{true};
  LONG slotSourceId = -1;
  LONG slotCode = 2;
  bool full = false;
  JFlag posted{false, false};  // set after each post and by stop
  JFlag taken{false, false};   // set after each take and by stop, for a waiting poster
  JMutex mutex;
};
