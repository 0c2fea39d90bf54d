// KorvaneChannel.cpp - a channel's life, its rate modes and the constant-bandwidth thread.
#include "kvapi/kvstream/boards/KorvaneChannel.h"

#include "kvapi/kvstream/boards/BoardParameter.h"
#include "kvapi/kvstream/boards/KorvaneDeviceFile.h"
#include "kvapi/kvstream/boards/OsdPixmap.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Runs a channel in one of two rate modes: fixed quality (rateMode 0) or constant bandwidth
// (rateMode 1). constantBandwidthMode is set between startConstantBandwidth and stopVideoCapture,
// and the regulating thread is started only when it and rateMode 1 come together. That thread
// polls the board's frame statistics, feeds the frame sizes to KVRateControl and writes the
// resulting quantisers back. targetBandwidth is shared with the thread under bandwidthLock, and
// stopFlag ends its loop. The OSD pixmap and the parameter sets belong to the channel, which
// deletes them.
constexpr int32_t kWarningLevel = 9;
// The board reports 16 frame sizes; a group of temporal level 5 counts 32, the rest stay 0.
constexpr int32_t kMaxGroup = 32;

}  // namespace

KorvaneChannel::KorvaneChannel(uint32_t* traceMask, const std::string& name)
    : KorvaneChannel(traceMask, name, name + "::KorvaneChannel") {}

KorvaneChannel::KorvaneChannel(uint32_t* traceMask, const std::string& name, const std::string& threadName)
    : JThread(threadName), JTraceableObject(traceMask, name.c_str()) {
  for (uint8_t& on : bandMask) on = 1;
}

KorvaneChannel::~KorvaneChannel() {
  delete rateControl;
  for (auto& entry : parameterSets) delete entry.second;
  delete osd;
}

void KorvaneChannel::dropOsd() {
  if (osd == nullptr) return;
  // deleteOsd runs while osd still points to the pixmap; the pixmap is destroyed and the pointer
  // cleared only afterwards.
  deleteOsd();
  delete osd;
  osd = nullptr;
}

// The channel takes ownership of the pixmap: dropOsd or the destructor deletes it. osd is assigned
// before setOsd because sendOsd transmits whatever osd points to.
void KorvaneChannel::showOsd(OsdPixmap* pixmap, int32_t x, int32_t y) {
  pixmap->clear();
  pixmap->setBoardPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  osd = pixmap;
  setOsd();
}

// Blanks the overlay but keeps the pixmap attached, unlike dropOsd.
void KorvaneChannel::clearOsd() {
  if (osd == nullptr) return;
  osd->clear();
  setOsd();
}

void KorvaneChannel::sendOsd(KorvaneDeviceFile& device, uint32_t setOsdCode) {
  if (osd == nullptr) return;
  device.call(setOsdCode, "DeviceIoControl(SETOSD)", osd->getBoardBuffer(),
              static_cast<DWORD>(osd->getBoardBufferSize()), nullptr, 0);
}

uint32_t KorvaneChannel::getVideoFormat() {
  uint32_t first = 0, second = 0;
  getVideoFormat(&first, &second);
  return first;
}

void KorvaneChannel::setTraceFlags(uint32_t) {}

uint32_t KorvaneChannel::getAlarmInputs() { return 1; }

BoardParameterSet* KorvaneChannel::findParameterSet(const std::string& chip) const {
  const auto it = parameterSets.find(chip);
  return it != parameterSets.end() ? it->second : nullptr;
}

void KorvaneChannel::getVersionTexts(std::string* first, std::string* second, std::string* third) const {
  *first = versions[0];
  *second = versions[1];
  *third = versions[2];
}

// Blocks until run has returned, so it must not be called from the bandwidth thread itself.
void KorvaneChannel::stopBandwidthThread() {
  stopFlag.set();
  join();
}

bool KorvaneChannel::bandwidthThreadRunning() { return handle != INVALID_HANDLE_VALUE && !isFinished(); }

int32_t KorvaneChannel::setQuality(int32_t q) {
  // The thread has to be gone before the fixed quantisers are written, or its next pass could
  // overwrite them.
  if (constantBandwidthMode && rateMode == 1) stopBandwidthThread();
  rateMode = 0;
  quality = q;
  int32_t quantisers[kBands], inverses[kBands];
  qualityQuantisers(q, quantisers, inverses);
  return setBandwidths(quantisers, inverses);
}

void KorvaneChannel::setBandwidth(int32_t target) {
  {
    JAutoLock hold(bandwidthLock);
    targetBandwidth = target;
  }
  // Without a running capture the mode is only remembered for startConstantBandwidth. If rateMode
  // is already 1, the loop picks up the new target on its next pass.
  if (!constantBandwidthMode || rateMode == 1) {
    rateMode = 1;
    return;
  }
  rateMode = 1;
  // A flag left set by an earlier stop would end the new thread's loop at its first wait.
  stopFlag.reset();
  start(1);
}

void KorvaneChannel::startConstantBandwidth(int32_t temporal, int32_t resolution, int32_t divisor) {
  temporalLevel = temporal;
  resolutionLevel = resolution;
  frameDivisor = divisor;
  setBandwidthMask(resolution);
  constantBandwidthMode = true;
  if (rateMode == 1) {
    // Prevents a second thread when capture is started again while the first is still regulating.
    if (!bandwidthThreadRunning()) {
      stopFlag.reset();
      start(1);
    }
  } else {
    // Writes the stored quality's quantisers again, now that the band mask for the new resolution
    // is set.
    setQuality(quality);
  }
}

void KorvaneChannel::stopVideoCapture(int32_t) {
  // rateMode is left unchanged, so the next startConstantBandwidth resumes in the same mode.
  constantBandwidthMode = false;
  if (rateMode == 1) stopBandwidthThread();
}

void KorvaneChannel::run() {
  try {
    runConstantBandwidth();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    log(kWarningLevel, "Error catched in constant bandwidth. Thread will stop. Bandwidth no longer constant", __FILE__,
        __LINE__, "KorvaneChannel", this);
  }
  // Reached after a normal stop and after a caught JError alike, so the controller never outlives
  // the thread's work.
  delete rateControl;
  rateControl = nullptr;
}

void KorvaneChannel::runConstantBandwidth() {
  uint32_t first = 0, second = 0;
  getVideoFormat(&first, &second);
  int32_t width = 720;
  int32_t height = linesOfStandard(second) == 525 ? 243 : 288;
  // Level 1 halves only the width; each further level halves both sides, rounding up. For 525
  // lines this gives 360x243, then 180x122, then 90x61.
  if (resolutionLevel >= 1) width = 360;
  for (int32_t level = 2; level <= resolutionLevel; ++level) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }

  int32_t inUse;
  {
    JAutoLock hold(bandwidthLock);
    inUse = targetBandwidth;
  }
  KVBandEntry pairs[kBands];
  int32_t quantisers[kBands], inverses[kBands];
  auto writePairs = [&] {
    for (int32_t i = 0; i < kBands; ++i) {
      quantisers[i] = pairs[i].binWidth;
      inverses[i] = pairs[i].scale;
    }
    setBandwidths(quantisers, inverses);
  };
  rateControl = new KVRateControl(pairs, inUse * 4, width, height, temporalLevel);
  writePairs();
  // Takes the current frame count as the baseline, so frames captured before regulation began do
  // not count as new.
  int64_t previous = getStatistics(nullptr, nullptr, nullptr, nullptr);

  JWaitableTimer timer(false);
  timer.setPeriod(bandwidthPeriod);
  timer.set(JTime());
  JWaitForMultipleObjects wakeUp(&timer, &stopFlag, false);
  int32_t lastSize = 0;
  int32_t sizes[kMaxGroup] = {};
  int32_t counters[kStatisticsCounters];
  do {
    bool changed;
    {
      // The comparison and the copy share one lock, so a target set in between cannot be missed.
      JAutoLock hold(bandwidthLock);
      changed = targetBandwidth != inUse;
      inUse = targetBandwidth;
    }
    // A new target restarts the controller's calculation in place, without restarting the thread.
    if (changed) rateControl->reset(pairs, inUse * 4, width, height, temporalLevel);
    const int64_t frames = getStatistics(&lastSize, sizes, counters, nullptr);
    // Waits for at least two new frames. `continue` jumps to the wait in the loop condition, so
    // this does not spin, and `previous` stays put: from 100, a count of 101 is skipped and 102
    // triggers an update.
    if (frames == previous || frames == previous + 1) continue;
    previous = frames;
    // Temporal level 0 has no group, so the last frame's size alone is passed; higher levels pass
    // the array of reported sizes.
    rateControl->update(pairs, temporalLevel == 0 ? &lastSize : sizes);
    writePairs();
  } while (wakeUp.wait() == WAIT_OBJECT_0);  // the timer; the stop flag ends the loop
}
