// JTimerThread.cpp - the version-1 control's keep-alive loop.
#include "kvactivexctrl/kvmonitorcontroller/JTimerThread.h"

#include <cstdlib>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/win32.h"

namespace {

// Runs the keep-alive loop on its own thread: each timer tick takes the control's lock if it is
// free, pings unless enough requests were made, and gives up after repeated misses. The owner's
// count, compared with the one from the last handled tick, decides whether to ping.
constexpr const char* kFile = "kvactivexctrl\\kvmonitorcontroller\\JTimerThread.cpp";

}  // namespace

JTimerThread::JTimerThread(Owner* control, int periodMs) : control(control), timer(false) {
  timer.setPeriod(periodMs);
  timer.set(JTime::fromMilliseconds(static_cast<uint64_t>(periodMs)));
  start(THREAD_PRIORITY_LOWEST);
}

JTimerThread::~JTimerThread() {
  // Cleared before the timer is fired, so the woken thread sees it and returns; otherwise join
  // could wait for ever.
  running = 0;
  try {
    timer.fire();
    join();
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
  }
}

void JTimerThread::run() {
  int misses = 0;
  for (;;) {
    timer.wait();
    if (running == 0) return;
    if (!control->tryLockControl()) continue;
    // With a limit of 4, a change of 4 still pings and 5 does not. A busy tick leaves misses as it
    // is.
    if (std::abs(control->requestsMade() - lastRequestCount) <= kBusyRequests) {
      try {
        control->pingServer();
        misses = 0;
      } catch (JError* error) {
        logCatch(error, kFile, __LINE__);
        ++misses;
        if (misses >= kMissesForLoss) {
          control->keepAliveFailed();
          // Makes the next wait return at once, so the loop ends after the lock has been released
          // below.
          timer.fire();
          running = 0;
        } else {
          logDebugf("iNoAnswer:%d\n", misses);
        }
      }
    }
    lastRequestCount = control->requestsMade();
    control->unlockControl();
  }
}
