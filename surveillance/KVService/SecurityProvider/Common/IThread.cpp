// IThread.cpp - the step loop of the provider's worker threads.
#include "surveillance/KVService/SecurityProvider/Common/IThread.h"

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace kvsec_provider {

IThread::IThread() : JThread("kvsec_provider::IThread") {}

IThread::~IThread() { IThread::stop(); }

int32_t IThread::start(int priority) {
  int32_t expected = kStopped;
  if (!state.compare_exchange_strong(expected, kRunning)) return expected;
  JThread::start(priority, 0);
  return 0;
}

void IThread::stop() {
  int32_t expected = kRunning;
  if (!state.compare_exchange_strong(expected, kStopping)) return;
  try {
    join();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  state = kStopped;
}

void IThread::suspend() {
  ++suspendRequests;
  stepLock.lock();
  --suspendRequests;
}

void IThread::resume() { stepLock.unlock(); }

void IThread::run() {
  setUp();
  while (state == kRunning && isRunnable()) {
    // The step lock is not fair: a suspender waiting for it gets it before the next step.
    while (suspendRequests > 0 && state == kRunning) JTime::sleep(JTime::fromMilliseconds(1));
    JAutoLock guard(stepLock);
    try {
      iterate();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  tearDown();
}

}  // namespace kvsec_provider
