// HardCamMonitor.cpp - the camera's monitoring thread: sync watch and input switching.
#include <cstdlib>

#include "kvapi/kvstream/boards/HardCam.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Consecutive statistics ticks with an unchanged frame count before run() declares sync lost. At a
// period of 50 ms, for example, that is 20 x 50 = 1000 ms without a new frame.
constexpr int32_t kStallLimit = 20;
// Counted in ticks that brought a new frame, not in all ticks. The counter is not reset on
// reaching it, so from the 102nd such tick on each one runs the picture test.
constexpr int32_t kFirstPictureCheck = 102;

// The integer division drops the part below a second: 2500 ms gives 2000 ms, and a dwell under
// 1000 ms gives zero.
JTime wholeSeconds(uint32_t dwellMs) { return JTime::fromMilliseconds(uint64_t{dwellMs / 1000} * 1000); }

}  // namespace

void HardCam::run() {
  const int32_t period = channel->getStatsPeriod();
  const JTime periodTime = JTime::fromMilliseconds(static_cast<uint64_t>(period));
  JWaitableTimer statisticsTimer(false);
  JWaitableTimer switchTimer(false);
  // The argument order fixes the index that wait() yields, and the loop branches on that index, so
  // the order must not change on its own.
  JWaitForMultipleObjects wakeUp(&wakeFlag, &statisticsTimer, &switchTimer, false);

  bool sync = false;
  try {
    sync = waitSync();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    log(3, "Exception in Hard Cam : starting state machine...", __FILE__, __LINE__, "HardCam", this);
  }
  {
    JAutoLock hold(cameraLock);
    sequenceIndex = 0;
    // The dwell can differ from entry to entry, so the timer is set again by hand after each
    // switch. With fewer than two entries it is not set at all.
    switchTimer.setPeriod(0);
    if (sequence.size() > 1) switchTimer.set(wholeSeconds(sequence[0].dwellMs));
  }
  statisticsTimer.setPeriod(period);
  statisticsTimer.set(periodTime);

  uint32_t stallCount = 0;
  bool seenCount = false;
  int64_t lastCount = 0;
  int32_t checkTicks = 0;
  int32_t values[KorvaneChannel::kStatisticsValues] = {};
  uint32_t height = 0;
  // The descriptor belongs to this caller and is freed after the one read. Without one the height
  // stays 0 and the picture test takes its branch for heights other than 486.
  if (StreamInfo* info = getStreamInfo()) {
    height = info->video.vidy;
    std::free(info);
  }

  while (!stopRequested) {
    try {
      const DWORD which = wakeUp.wait() - WAIT_OBJECT_0;  // 0 wake flag, 1 statistics, 2 switch
      if (stopRequested) break;
      if (which == 0) {
        statisticsTimer.cancel();
        // A wake-up does not switch here: it fires the switch timer, so a requested switch and a
        // timed one run through the same branch below.
        switchTimer.fire();
      } else if (which == 2) {
        statisticsTimer.cancel();
        if (sync) {
          stopCapture(0);
          sync = false;
        }
        notifyDown("switching source", true);
        {
          JAutoLock hold(cameraLock);
          const size_t entries = sequence.size();
          // The index wraps: with 3 entries, 2 becomes (2 + 1) % 3 = 0. With a single entry it is
          // left alone and the same input is selected again.
          if (entries > 1) sequenceIndex = (sequenceIndex + 1) % entries;
          if (entries > 0) channel->setSource(static_cast<int32_t>(sequence[sequenceIndex].input));
          JTime::sleep(periodTime);
          startCapture();
          if (entries > 1) switchTimer.set(wholeSeconds(sequence[sequenceIndex].dwellMs));
          sync = waitSync();
        }
        statisticsTimer.set(periodTime);
      } else if (sync) {
        if (!channel->hasSync()) sync = false;
        const int64_t frames = channel->getStatistics(nullptr, nullptr, nullptr, values);
        // seenCount keeps the very first reading from counting as a stall when the board's count
        // happens to equal the initial 0.
        if (seenCount && frames == lastCount) {
          if (++stallCount == kStallLimit) {
            stallCount = 0;
            sync = false;
          }
        } else {
          lastCount = frames;
          seenCount = true;
          stallCount = 0;
          // The short circuit means checkTicks advances only at temporal level 2.
          if (temporalLevel == 2 && ++checkTicks >= kFirstPictureCheck) {
            // Height 486 looks at values[2] whatever the divisor. Other heights use values[0] for
            // divisor 1 and values[2] for divisor 2; a different divisor never reports a loss
            // here.
            const bool lost = height == 486
                                  ? values[2] != 0
                                  : (frameDivisor == 1 && values[0] != 0) || (frameDivisor == 2 && values[2] != 0);
            if (lost) sync = false;
          }
        }
        if (!sync) {
          logState("%p: HardCam on channel %d lost sync\n");
          stopCapture(1);
          notifyDown("no sync", true);
        }
      } else if (channel->hasSync()) {
        JTime::sleep(JTime::fromMilliseconds(60));
        logState("%p: HardCam on channel %d has sync again\n");
        notifyUp(true);
        try {
          startCapture();
          // Set only after startCapture returned, so a failed start leaves sync false and the next
          // statistics tick tries again.
          sync = true;
          checkTicks = 0;
        } catch (JError* error) {
          error->report();
          delete error;
          notifyDown("no sync", true);
        }
      }
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      log(3, "Exception in Hard Cam : restarting state machine...", __FILE__, __LINE__, "HardCam", this);
    }
  }
  if (sync) {
    try {
      stopCapture(0);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
}
