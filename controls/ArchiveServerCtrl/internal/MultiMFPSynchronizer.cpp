/*
 * Computes the shared position of several players from a base position, a wall-clock anchor and a
 * rate, and sends them matching commands under the state lock. armStopAt converts the distance to
 * a target into a timer wait; run, on its own thread, turns the state to paused when the timer
 * fires and then calls the notifier. The thread lock must not be requested while the state lock is
 * held: stopTimerThread joins under the thread lock, and the joined thread may still need the
 * state lock to finish.
 */
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizer.h"

#include <algorithm>

#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizerNotifier.h"
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizer_test_hooks.h"
#include "kvapi/kvstream/core/IMultiFilePlayer.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"

namespace {

// In microseconds: times 10 this is 9.0e18 units of 100 ns, just under the signed 64-bit limit of
// about 9.22e18.
constexpr double kLongestWaitUs = 9.0e17;

// Atomic because the hook may be changed while synchronisers on other threads read it.
std::atomic<JTime (*)()> synchronizerClock{nullptr};

JTime wallClock() {
  JTime (*clock)() = synchronizerClock.load();
  return clock ? clock() : JTime::now();
}

// JTime counts microseconds here, so 50 ms adds 50000. The product is formed in signed 64 bits,
// and a negative latency wraps in the unsigned addition to give an earlier time.
JTime latencyAhead(const JTime& from, int32_t latencyMs) {
  return JTime(from.value + static_cast<uint64_t>(static_cast<int64_t>(latencyMs) * 1000));
}

}  // namespace

void kvtest::setSynchronizerClock(JTime (*clock)()) { synchronizerClock = clock; }

int64_t kvtest::SynchronizerHooks::armedWait(const MultiMFPSynchronizer& synchronizer) {
  return synchronizer.armedWaitUs;
}

bool kvtest::SynchronizerHooks::timerThreadRunning(const MultiMFPSynchronizer& synchronizer) {
  // The cast is needed because locking changes the mutex, while the hook takes a const
  // synchroniser.
  JAutoLock hold(const_cast<MultiMFPSynchronizer&>(synchronizer).threadLock);
  return synchronizer.threadRunning;
}

void kvtest::SynchronizerHooks::fireMarkerTimer(MultiMFPSynchronizer& synchronizer) { synchronizer.markerTimer.fire(); }

MultiMFPSynchronizer::MultiMFPSynchronizer(const std::vector<IMultiFilePlayer*>& playerList,
                                           MultiMFPSynchronizerNotifier* notifier)
    : JThread(""), notifier(notifier), wakeFlag(false, false), markerTimer(false) {
  for (IMultiFilePlayer* player : playerList) {
    uint32_t a = 0, b = 0;
    player->getBufferDurationMs(0, &a, &b);
    players.push_back({player, a, b});
    // Compares the fractions a/b and shortestA/shortestB by cross-multiplication, without division
    // or rounding. Starting from 1000/1, a player of 40/1 gives 40 × 1 <= 1 × 1000 and becomes the
    // shortest.
    if (uint64_t{a} * shortestB <= uint64_t{b} * shortestA) {
      shortestA = a;
      shortestB = b;
    }
  }
  markerTimer.setPeriod(0);
}

// The thread must be gone before the members are destroyed, as run uses the locks, the flag and
// the timer.
MultiMFPSynchronizer::~MultiMFPSynchronizer() { stopTimerThread(); }

void MultiMFPSynchronizer::setLatency(int32_t milliseconds) {
  JAutoLock hold(stateLock);
  latencyMs = milliseconds;
}

void MultiMFPSynchronizer::getRate(int32_t& numerator, int32_t& denominator) {
  JAutoLock hold(stateLock);
  numerator = rateNumerator;
  denominator = rateDenominator;
}

bool MultiMFPSynchronizer::isPaused() {
  JAutoLock hold(stateLock);
  return paused;
}

void MultiMFPSynchronizer::setSyncPlayback(bool on) {
  JAutoLock hold(stateLock);
  syncPlayback = on;
}

JTime MultiMFPSynchronizer::getPosition() {
  JAutoLock hold(stateLock);
  return positionLocked();
}

JTime MultiMFPSynchronizer::positionLocked() const {
  if (paused) return base;
  const JTime now = wallClock();
  // Until the scheduled start has come the position stands at base; this also keeps the unsigned
  // subtraction below from wrapping.
  if (now.value <= anchor.value || rateDenominator == 0) return base;
  // With base at 10 s and 3 s elapsed, rate 2/1 gives 16 s and rate -1/1 gives 7 s; a negative
  // movement is added through unsigned wrap-around.
  const int64_t elapsed = static_cast<int64_t>(now.value - anchor.value);
  // The quotient of the signed 64-bit product, computed wide so that no product overflows.
  const auto moved = static_cast<int64_t>(static_cast<__int128>(elapsed) * rateNumerator / rateDenominator);
  return JTime(base.value + static_cast<uint64_t>(moved));
}

// A player runs in time mode for non-positive rates and for rates fast against its frame
// duration: a × den < factor × b × num (<= with `orEqual`).
bool MultiMFPSynchronizer::timeMode(const Player& p, int64_t factor, bool orEqual) const {
  // For a player of 40/1 with factor 8 and a strict test, rate 1/1 gives 40 < 8, so no time mode,
  // and rate 8/1 gives 40 < 64, so time mode. With factor 20 and `orEqual`, rate 2/1 already
  // qualifies, as 40 <= 40.
  if (rateNumerator <= 0) return true;
  const int64_t frame = int64_t{p.a} * rateDenominator;
  const int64_t limit = factor * p.b * rateNumerator;
  return orEqual ? frame <= limit : frame < limit;
}

void MultiMFPSynchronizer::play() {
  JAutoLock hold(stateLock);
  playLocked();
}

void MultiMFPSynchronizer::playLocked() {
  markerTimer.cancel();
  paused = false;
  // Read once before the loop, so that all players get the same start instant however long the
  // sending takes. base is left as it is; a caller that wants to go on from the current position
  // must store it first, as setRate does.
  anchor = latencyAhead(wallClock(), latencyMs);
  const auto denominator = static_cast<uint32_t>(rateDenominator);
  for (const Player& p : players) {
    const bool mode = timeMode(p, 8, false);
    if (syncPlayback)
      p.player->play2(base, anchor, mode, rateNumerator, denominator, 0);
    else
      p.player->play(mode, rateNumerator, denominator, 0);
  }
}

void MultiMFPSynchronizer::pause() {
  JAutoLock hold(stateLock);
  if (paused) return;
  markerTimer.cancel();
  // Must come before `paused` is set, because positionLocked answers the old base once paused. The
  // latency is added to the position itself, giving the players a stop point that is the same for
  // all.
  base = latencyAhead(positionLocked(), latencyMs);
  paused = true;
  for (const Player& p : players) p.player->pause2(base, 0);
}

void MultiMFPSynchronizer::seek(const JTime& position) {
  JAutoLock hold(stateLock);
  if (!paused) return;
  anchor = latencyAhead(wallClock(), latencyMs);
  base = position;
  const auto denominator = static_cast<uint32_t>(rateDenominator);
  for (const Player& p : players) {
    p.player->seekToTimeStamp(base, anchor, timeMode(p, 20, true), rateNumerator, denominator, 0);
  }
}

void MultiMFPSynchronizer::step() {
  JAutoLock hold(stateLock);
  if (!paused) return;
  // Converts a/b ms to microseconds, rounded up: 40/1 gives 40000, and 1001/30 gives 33367 rather
  // than 33366.
  const uint64_t length = shortestB == 0 ? 0 : (uint64_t{shortestA} * 1000 + shortestB - 1) / shortestB;
  if (rateNumerator < 0)
    base = JTime(base.value > length ? base.value - length : 0);
  else
    base = JTime(base.value + length);
  // A step is sent as a seek at rate 1/1 outside time mode, whatever rate is set; the set rate
  // only chooses the direction.
  for (const Player& p : players) p.player->seekToTimeStamp(base, JTime(), false, 1, 1, 0);
}

void MultiMFPSynchronizer::setRate(int32_t numerator, int32_t denominator) {
  JAutoLock hold(stateLock);
  markerTimer.cancel();
  // The position so far has to be worked out with the old rate, so this comes before the new rate
  // is stored. playLocked then sets a new anchor and counting goes on from this base.
  if (!paused && wallClock().value > anchor.value) base = positionLocked();
  rateNumerator = numerator;
  rateDenominator = denominator;
  if (!paused) playLocked();
}

bool MultiMFPSynchronizer::armStopAt(const JTime& stopAt) {
  if (isPaused()) return false;
  // Called without the state lock: run takes that lock when the timer fires, so joining while
  // holding it could deadlock. It also ends the wait for any earlier target before a new one is
  // stored.
  stopTimerThread();
  {
    JAutoLock hold(stateLock);
    markerTimer.cancel();
    const JTime current = positionLocked();
    // Leaves before the divisions by the numerator below.
    if (rateNumerator == 0) return false;
    uint64_t delta = 0;
    double factor = 0;
    // The factor turns media distance into wall-clock time: 10 s ahead at rate 2/1 waits 5 s, and
    // 10 s behind at rate -1/2 waits 20 s. A target equal to the current position is not counted
    // as passed; it arms a wait of 0.
    if (rateNumerator < 0) {
      if (stopAt.value > current.value) return true;
      delta = current.value - stopAt.value;
      kind = 1;
      factor = -static_cast<double>(rateDenominator) / rateNumerator;
    } else {
      if (stopAt.value < current.value) return true;
      delta = stopAt.value - current.value;
      kind = 0;
      factor = static_cast<double>(rateDenominator) / rateNumerator;
    }
    // Bounded so that the timer's due time in 100 ns units stays a 64-bit count.
    armedWaitUs = static_cast<int64_t>(std::min(static_cast<double>(delta) * factor, kLongestWaitUs));
    target = stopAt;
    markerTimer.set(JTime(static_cast<uint64_t>(armedWaitUs)));
  }
  // The block above has released the state lock, as startTimerThread takes the thread lock.
  startTimerThread();
  JAutoLock hold(stateLock);
  for (const Player& p : players) p.player->pause2(stopAt, 0);
  return false;
}

void MultiMFPSynchronizer::startTimerThread() {
  JAutoLock hold(threadLock);
  // Cleared before the start; a flag left from the last stop would end run at once.
  stopFlag = false;
  start(0);
  threadRunning = true;
}

void MultiMFPSynchronizer::stopTimerThread() {
  JAutoLock hold(threadLock);
  if (!threadRunning) return;
  stopFlag = true;
  // Set after stopFlag, so that the woken thread already sees the request to stop.
  wakeFlag.set();
  try {
    join();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  threadRunning = false;
}

void MultiMFPSynchronizer::run() {
  // The order of the arguments fixes the indices tested below: 0 is the wake flag, 1 the marker
  // timer.
  JWaitForMultipleObjects wait(&wakeFlag, &markerTimer, false);
  while (!stopFlag) {
    const DWORD index = wait.wait() - WAIT_OBJECT_0;
    if (stopFlag) break;
    // A wake left over from an earlier stop, whose thread ended without waiting again, lands here
    // and is ignored.
    if (index != 1) continue;
    int reachedKind;
    JTime reached;
    {
      JAutoLock hold(stateLock);
      // The players have stopped at the target by themselves.
      paused = true;
      base = target;
      // Copied under the lock so that markerReached runs without it, and a slow notifier does not
      // hold up operations on other threads.
      reachedKind = kind;
      reached = target;
    }
    if (!notifier) continue;
    try {
      notifier->markerReached(reachedKind, reached);
    } catch (JError* error) {
      // Caught here so that an error from the notifier does not end the thread.
      logCatch(error, __FILE__, __LINE__);
    }
  }
}
