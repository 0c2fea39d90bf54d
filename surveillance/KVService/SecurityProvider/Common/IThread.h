// IThread.h - the base of the provider's worker threads: a loop of steps that a step's error
// never ends, with start, stop, suspend and resume.
//
// The run loop calls setUp, then iterate under the step lock while the state is running and
// isRunnable answers true, then tearDown. A JError thrown by iterate is logged ("Exception
// CATCH") and the loop goes on. States: stopped (2) -> start -> running (0) -> stop -> stopping
// (1) -> the thread ended -> stopped (2); start in any state but stopped and stop in any state
// but running change nothing.
//
// Thread safety: start, stop, suspend and resume are called by the owner. A suspended thread is
// one held at the start of its next step: suspend takes the step lock (waiting for the current
// step to end) and keeps it until resume, so the thread never stops in the middle of a step and
// no system suspension is needed. The state is one atomic word that the thread reads without a
// lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JThread.h"

namespace kvsec_provider {

class IThread : public JThread {
 public:
  static constexpr int32_t kRunning = 0;
  static constexpr int32_t kStopping = 1;
  static constexpr int32_t kStopped = 2;

  IThread();
  // Stops the thread.
  ~IThread() override;

  // From the stopped state: running, and the thread starts at `priority`; returns 0. In any
  // other state returns the state and does nothing.
  virtual int32_t start(int priority);
  // From the running state: stopping, waits for the thread's end, then stopped. A failed wait is
  // logged and the state still becomes stopped.
  virtual void stop();
  // Holds the thread before its next step; waits for the current step to end.
  virtual void suspend();
  // Lets the held thread go on. REQUIRES: called on the thread that called suspend.
  virtual void resume();

  int32_t getState() const { return state; }

 protected:
  virtual void setUp() = 0;
  virtual void tearDown() = 0;
  virtual bool isRunnable() = 0;
  virtual void iterate() = 0;

  // True once the state has left running: the stop flag of blocking waits.
  bool stopRequested() const { return state != kRunning; }

 private:
  void run() override;

  std::atomic<int32_t> state{kStopped};
  std::atomic<int32_t> suspendRequests{0};
  JMutex stepLock;
};

}  // namespace kvsec_provider
