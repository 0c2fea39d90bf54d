// MultiMFPSynchronizer.h - keeps the multi-file players of one time line on one common position.
//
// The common position is `base` while paused; while playing it advances from `base` at the rate
// num/den from the wall-clock instant `anchor`, which each start or seek schedules `latency` ms
// ahead of now so that every player can start on time. Commands go to every player in the given
// order. armStopAt arms a one-shot timer for the wall-clock moment a target position is reached
// and tells every player to stop there by itself; when the timer fires, the synchroniser turns
// paused and tells its notifier on the timer thread.
//
// Rates: a negative numerator plays backward; the denominator is positive (a zero denominator
// leaves the position at base). A zero numerator never reaches a target: armStopAt arms nothing.
// Steps move by the shortest buffer duration of the players (1000 ms without players; 0 when that
// duration has a zero denominator).
//
// Thread safety: every operation may be called from any thread; one state lock serialises the
// position state and the commands sent under it. The thread lock serialises starting and stopping
// the timer thread, which the notifier must never re-enter (armStopAt and the destructor join it).
// The players must outlive the synchroniser; it never deletes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "kvapi/kvutils/jtime/JTime.h"

class IMultiFilePlayer;
class MultiMFPSynchronizerNotifier;

namespace kvtest {
struct SynchronizerHooks;
}

class MultiMFPSynchronizer : public JThread {
 public:
  // Reads each player's buffer duration of stream 0 once. Paused, latency 50 ms, rate 1/1, at 0.
  MultiMFPSynchronizer(const std::vector<IMultiFilePlayer*>& players, MultiMFPSynchronizerNotifier* notifier);
  // Stops and joins the timer thread.
  ~MultiMFPSynchronizer() override;
  MultiMFPSynchronizer(const MultiMFPSynchronizer&) = delete;
  MultiMFPSynchronizer& operator=(const MultiMFPSynchronizer&) = delete;

  void setLatency(int32_t milliseconds);
  void getRate(int32_t& numerator, int32_t& denominator);
  bool isPaused();
  // Chooses play2 (scheduled start at the anchor) over play for the next play.
  void setSyncPlayback(bool on);
  JTime getPosition();

  // Starts every player from base at now + latency; cancels an armed target.
  void play();
  // When playing: base = position + latency, paused, every player told to stop there; cancels an
  // armed target.
  void pause();
  // When paused: one shortest duration forward (backward for a negative rate, not below 0).
  void step();
  // When paused: moves every player to `position`.
  void seek(const JTime& position);
  // Changes the rate; when playing, the position so far is kept and playback restarts.
  void setRate(int32_t numerator, int32_t denominator);
  // Arms the stop at `target`: true when the position has already passed it (nothing armed),
  // false otherwise (also when paused, which arms nothing).
  bool armStopAt(const JTime& target);

 private:
  friend struct kvtest::SynchronizerHooks;

  struct Player {
    IMultiFilePlayer* player;
    uint32_t a;  // buffer duration a/b ms
    uint32_t b;
  };

  void run() override;
  void startTimerThread();
  void stopTimerThread();
  // REQUIRES: the state lock is held.
  JTime positionLocked() const;
  void playLocked();
  bool timeMode(const Player& p, int64_t factor, bool orEqual) const;

  std::vector<Player> players;
  uint32_t shortestA = 1000;
  uint32_t shortestB = 1;
  MultiMFPSynchronizerNotifier* notifier;

  JMutex stateLock;  // guards the fields below up to the thread lock
  JTime base;
  JTime anchor;
  int32_t latencyMs = 50;
  bool paused = true;
  int32_t rateNumerator = 1;
  int32_t rateDenominator = 1;
  bool syncPlayback = false;
  int kind = 0;
  JTime target;
  int64_t armedWaitUs = 0;

  JMutex threadLock;
  std::atomic<bool> stopFlag{false};
  bool threadRunning = false;  // guarded by the thread lock
  JFlag wakeFlag;              // auto reset
  JWaitableTimer markerTimer;  // one shot
};
