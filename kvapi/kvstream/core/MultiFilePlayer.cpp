// MultiFilePlayer.cpp - the output streams, the request queue, the player thread and its actions.
#include "kvapi/kvstream/core/MultiFilePlayer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/MultiFilePlayer_internal.h"
#include "kvapi/kvstream/core/MultiFilePlayer_test_hooks.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"

using namespace multi_file_player;

namespace {

// Plays a recorded input into one live stream per file stream, paced against the wall clock.
// Requests are checked and queued on the caller's thread and counted in a semaphore. The player
// thread waits on that semaphore and a periodic timer; it carries out one request per wake or, on
// a tick that has reached nextDue, produces output. The anchor pair wallStart and mediaStart,
// together with the rate, maps media time to wall time. playerLock covers the queue and the
// queries, while the pacing fields are left to the player thread and have no lock.
constexpr int32_t kTickMs = 10;

std::atomic<JTime (*)()> playerClock{nullptr};
std::atomic<void (*)()> requestGate{nullptr};

}  // namespace

int64_t multiFilePlayerNow() {
  // Loaded once into a local, so a hook reset to null between the test and the call cannot lead to
  // a null call.
  JTime (*clock)() = playerClock.load();
  return static_cast<int64_t>((clock != nullptr ? clock() : JTime::now()).value);
}

void kvtest::setPlayerClock(JTime (*clock)()) { playerClock = clock; }

void kvtest::setPlayerRequestGate(void (*gate)()) { requestGate = gate; }

// ---- construction ----

MultiFilePlayer::MultiFilePlayer(FileInput* reader, bool seekByTime, MultiFileInputListener* listener)
    : JThread("MultiFilePlayer"), input(reader, seekByTime, listener) {
  // Must come before start: the player thread reads paces without the lock, so the vector has to
  // be complete by then.
  createOutputs();
  start(15);
}

MultiFilePlayer::MultiFilePlayer(FileSequence* sequence, FileInfo* first, MultiFileInputListener* listener)
    : JThread("MultiFilePlayer"), input(sequence, first, listener) {
  createOutputs();
  start(15);
}

MultiFilePlayer::~MultiFilePlayer() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  stopFlag = 1;
  try {
    // The request wakes a thread that is blocked in its wait. If the queue is full it is refused,
    // but then the thread still has requests to take and meets stopFlag at the loop condition
    // after the next one.
    queueAction(new PlayerAction{PlayerAction::kStop, 0, JTime(), JTime(), 1, 1, false});
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  join();
  // Only after the join, since the player thread writes into these streams.
  for (JStream* stream : outputs) delete stream;
}

void MultiFilePlayer::createOutputs() {
  lastWritten = input.startTime().value;
  for (int32_t n = 1; n <= input.streamCount(); ++n) {
    const StreamInfo* info = input.streamInfo(n);
    StreamPace p;
    input.frameDuration(n, &p.numerator, &p.denominator);
    if (p.denominator != 0) {
      // The fraction is in milliseconds: 1001/30 gives 33366 us and 33366666 ns. Widening to 64
      // bits first keeps the product from overflowing, and a zero denominator leaves both
      // durations 0.
      p.durationUs = int64_t{p.numerator} * 1000 / p.denominator;
      p.durationNs = int64_t{p.numerator} * 1000000 / p.denominator;
    }
    JStream* stream = nullptr;
    if (info != nullptr) {
      if (info->type == kStreamTypeVideo) {
        p.temporal = info->video.bmi.biCompression == kCodecKvv2;
        if (p.temporal && info->videoExtraLength() >= 4) {
          uint32_t level;
          std::memcpy(&level, info->videoExtra(), 4);
          p.delay = level;
        }
        const bool lines60 = info->video.vidy == 480 || info->video.vidy == 486;
        p.displayNumerator = lines60 ? 5994 : 5000;
        p.displayDenominator = 100;
      }
      stream = new JStream(StreamInfo::maxFrameSize(info), 5, false, 0, false);
      stream->setStreamInfo(StreamInfo::duplicate(info));
    }
    // Pushed even when null, so that stream n stays at index n - 1 in both vectors.
    outputs.push_back(stream);
    paces.push_back(p);
  }
}

// ---- requests ----

int32_t MultiFilePlayer::resolveStream(int32_t stream) const {
  // Stream 0 selects the video stream, else the audio stream, else 1. The range check below covers
  // this choice too, so an input without streams throws.
  if (stream == 0)
    stream = input.videoStreamNumber() != 0   ? input.videoStreamNumber()
             : input.audioStreamNumber() != 0 ? input.audioStreamNumber()
                                              : 1;
  if (stream < 1 || stream > input.streamCount()) throw new JTextError("Unknown stream number", kSource, __LINE__);
  return stream;
}

// Takes ownership of `action`, also when it throws. Callers such as step already hold playerLock
// here, so this relies on JMutex letting its owner lock it again.
void MultiFilePlayer::queueAction(PlayerAction* action) {
  JAutoLock lock(playerLock);
  // The limit equals the semaphore's maximum, so the release below cannot exceed it.
  if (pendingActions >= kMaxPendingActions) {
    delete action;
    throw new JTextError("MultiFilePlayer action queue full", kSource, __LINE__);
  }
  ++pendingActions;
  // Raised before the release, so the player thread cannot count a request as handled before it is
  // counted as queued.
  ++queuedActions;
  actions.emplace_back(action);
  actionCount.release(1);
}

void MultiFilePlayer::queueRated(uint32_t kind, JTime a, JTime b, bool timeMode, int numerator, uint32_t denominator,
                                 int stream) {
  // A zero numerator would later be the divisor in dueTime.
  if (static_cast<double>(numerator) / static_cast<double>(denominator) == 0.0)
    throw new JTextError("Playrate cannot be zero", kSource, __LINE__);
  JAutoLock lock(playerLock);
  const int32_t resolved = resolveStream(stream);
  queueAction(new PlayerAction{kind, resolved, a, b, numerator, denominator, timeMode});
}

void MultiFilePlayer::getBufferDurationMs(int streamNumber, uint32_t* iNumerator, uint32_t* iDenominator) {
  JAutoLock lock(playerLock);
  input.frameDuration(streamNumber, iNumerator, iDenominator);
}

void MultiFilePlayer::play2(const JTime& timeStampNtp, const JTime& timePlayStart, bool bTimeMode, int iRateNumerator,
                            uint32_t iRateDenominator, int streamNumber) {
  queueRated(PlayerAction::kPlay2, timeStampNtp, timePlayStart, bTimeMode, iRateNumerator, iRateDenominator,
             streamNumber);
}

void MultiFilePlayer::play(bool bTimeMode, int iRateNumerator, uint32_t iRateDenominator, int streamNumber) {
  queueRated(PlayerAction::kPlay, JTime(), JTime(), bTimeMode, iRateNumerator, iRateDenominator, streamNumber);
}

void MultiFilePlayer::seekToTimeStamp(const JTime& timeThen, const JTime& timePlayStart, bool bTimeMode,
                                      int iRateNumerator, uint32_t iRateDenominator, int streamNumber) {
  queueRated(PlayerAction::kSeek, timeThen, timePlayStart, bTimeMode, iRateNumerator, iRateDenominator, streamNumber);
}

void MultiFilePlayer::step(int streamNumber) {
  JAutoLock lock(playerLock);
  const int32_t resolved = resolveStream(streamNumber);
  queueAction(new PlayerAction{PlayerAction::kStep, resolved, JTime(), JTime(), 1, 1, false});
}

void MultiFilePlayer::pause2(const JTime& timeStampNtp, int streamNumber) {
  JAutoLock lock(playerLock);
  const int32_t resolved = resolveStream(streamNumber);
  queueAction(new PlayerAction{PlayerAction::kPause2, resolved, timeStampNtp, JTime(), 1, 1, false});
}

void MultiFilePlayer::pause() { queueAction(new PlayerAction{PlayerAction::kPause, 0, JTime(), JTime(), 1, 1, false}); }

// ---- queries ----

int32_t MultiFilePlayer::streamCount() {
  JAutoLock lock(playerLock);
  return input.streamCount();
}

int32_t MultiFilePlayer::audioStreamNumber() {
  JAutoLock lock(playerLock);
  return input.audioStreamNumber();
}

int32_t MultiFilePlayer::videoStreamNumber() {
  JAutoLock lock(playerLock);
  return input.videoStreamNumber();
}

StreamInfo* MultiFilePlayer::streamInfo(int32_t stream) {
  JAutoLock lock(playerLock);
  return StreamInfo::duplicate(input.streamInfo(stream));
}

JStream* MultiFilePlayer::outputStream(int32_t stream) {
  JAutoLock lock(playerLock);
  if (stream < 1 || stream > static_cast<int32_t>(outputs.size())) return nullptr;
  return outputs[stream - 1];
}

JStream* MultiFilePlayer::videoOutputStream() {
  JAutoLock lock(playerLock);
  return outputStream(input.videoStreamNumber());
}

JStream* MultiFilePlayer::audioOutputStream() {
  JAutoLock lock(playerLock);
  return outputStream(input.audioStreamNumber());
}

// ---- the player thread ----

void MultiFilePlayer::run() {
  timer.setPeriod(kTickMs);
  JWaitForMultipleObjects waiter(&actionCount, &timer, false);
  while (stopFlag.load() == 0) {
    const DWORD woken = waiter.wait();
    // The timer is the second object of the wait, so index 1 is a tick and any other result is
    // taken as a request.
    const bool request = woken != WAIT_OBJECT_0 + 1;
    try {
      if (!request) {
        if (!paused.load() && multiFilePlayerNow() >= nextDue) produce();
        continue;
      }
      if (void (*gate)() = requestGate.load()) gate();
      std::unique_ptr<PlayerAction> action;
      {
        JAutoLock lock(playerLock);
        action = std::move(actions.front());
        actions.pop_front();
        // The slot is free as soon as the request is taken, so 10 more can wait while this one is
        // carried out.
        --pendingActions;
      }
      if (action->kind == PlayerAction::kStop) break;
      carryOut(*action);
    } catch (JError* error) {
      // A sample that could not be written ends the run as the end of the input would.
      endAtFailure(error, __LINE__);
    }
    // Counted after a failed request too, and only once its effect on paused is in place. Counting
    // earlier would let isPausedWithNoRequestPending report the pause from before a play. Ticks
    // skip this through the continue above.
    if (request) ++handledActions;
  }
  stopFlag = 2;
}

bool MultiFilePlayer::isPausedWithNoRequestPending() const {
  // Read in this order: when the handled count equals the queued count read after it, no request
  // was pending or carried out in between, so the paused flag read between them is settled.
  const uint64_t handled = handledActions.load();
  const bool isPaused = paused.load();
  return isPaused && handled == queuedActions.load();
}

void MultiFilePlayer::carryOut(const PlayerAction& action) {
  switch (action.kind) {
    case PlayerAction::kPlay: doPlay(action); break;
    case PlayerAction::kPlay2: doPlay2(action); break;
    case PlayerAction::kPause:
      if (!paused.load()) {
        pauseTarget = 0;
        stopPlaying();
      }
      break;
    case PlayerAction::kPause2: doPause2(action); break;
    case PlayerAction::kStep: doStep(action); break;
    case PlayerAction::kSeek:
      rateDenominator = action.rateDenominator;
      rateNumerator = action.rateNumerator;
      master = action.stream;
      seekTo(action.timeB.value != 0 ? static_cast<int64_t>(action.timeB.value) : multiFilePlayerNow(),
             static_cast<int64_t>(action.timeA.value));
      break;
    default: break;
  }
}

// REQUIRES: master is at least 1. It is 0 until the first request that names a stream is carried
// out, so callers set it first.
const MultiFilePlayer::StreamPace& MultiFilePlayer::pace() const { return paces[master - 1]; }

// stopPlaying cancels the timer, so a path that clears paused has to arm it again or no tick
// follows.
void MultiFilePlayer::armTimer() { timer.set(JTime(0)); }

void MultiFilePlayer::stopPlaying() {
  paused = true;
  trick = false;
  timer.cancel();
}

// Chooses seeking once two or more frames would fall into one display period. For 40 ms frames
// (40/1) at 5000/100 Hz, right is 400 and left is 100 times the rate: 3x gives 300 and reads
// sample by sample, 4x gives 400 and seeks. Negative rates are tested first because the unsigned
// cast makes left meaningless for them.
void MultiFilePlayer::decideTrick() {
  const StreamPace& p = pace();
  const uint32_t left = p.denominator * p.displayDenominator * static_cast<uint32_t>(rateNumerator);
  const uint32_t right = (p.numerator * p.displayNumerator / 500) * rateDenominator;
  trick = rateNumerator < 0 || left >= right;
}

// Shifts a sample's time back by the frames the decoder holds: with a delay of 2 and 40000 us per
// frame, sample 200000 counts as 120000.
int64_t MultiFilePlayer::displayTime(int64_t sampleTime) const { return sampleTime - pace().delay * pace().durationUs; }

// Scales the distance from mediaStart by the inverse rate. A sample 80000 us after it is due 40000
// us after wallStart at 2/1 and 160000 us after it at 1/2. At -1/1 a sample 80000 us before
// mediaStart is due 80000 us after wallStart.
int64_t MultiFilePlayer::dueTime(int64_t sampleTime) const {
  return wallStart + (displayTime(sampleTime) - mediaStart) * static_cast<int64_t>(rateDenominator) / rateNumerator;
}

// Plays on from the current position: the media time at hand is tied to the present wall time, and
// the first output is tried at once instead of on the next tick.
void MultiFilePlayer::doPlay(const PlayerAction& action) {
  if (paused.load()) {
    paused = false;
    armTimer();
  }
  master = action.stream;
  rateNumerator = action.rateNumerator;
  rateDenominator = action.rateDenominator;
  pauseTarget = 0;
  lag = 0;
  wallStart = multiFilePlayerNow();
  trickCount = 0;
  // Needs master and the rate set above, and the choice of mediaStart below depends on its result.
  decideTrick();
  mediaStartSet = true;
  // NOLINTNEXTLINE(bugprone-branch-clone): the third branch reads `ready` as nextOfStream() refilled it
  if (ready.size != 0) {
    mediaStart = displayTime(ready.time);
  } else if (trick && endOfInput) {
    mediaStart = endTime;
  } else if (trick && nextOfStream()) {
    mediaStart = displayTime(ready.time);
  } else {
    mediaStartSet = false;
    mediaStart = 0;
  }
  nextDue = wallStart;
  produce();
}

// Unlike doPlay, takes both anchors from the request: the sample time in timeA is due at the wall
// time in timeB.
void MultiFilePlayer::doPlay2(const PlayerAction& action) {
  rateNumerator = action.rateNumerator;
  rateDenominator = action.rateDenominator;
  if (paused.load()) {
    paused = false;
    armTimer();
  }
  lag = 0;
  pauseTarget = 0;
  wallStart = static_cast<int64_t>(action.timeB.value);
  mediaStart = static_cast<int64_t>(action.timeA.value);
  mediaStartSet = true;
  master = action.stream;
  decideTrick();
  if (!trick) {
    // A sample already read stays valid at a normal rate; only its due time changes, and a later
    // tick writes it.
    if (ready.size != 0) {
      nextDue = dueTime(ready.time);
      return;
    }
    produce();
    return;
  }
  trickCount = 0;
  forgetReady();
  produce();
}

// Sets the media time to stop at. If the ready sample already lies beyond it in the direction of
// play, the player seeks back: playing forward with a target of 1000000, a ready sample shown at
// 1040000 has passed it. Does nothing while paused.
void MultiFilePlayer::doPause2(const PlayerAction& action) {
  if (paused.load()) return;
  pauseTarget = static_cast<int64_t>(action.timeA.value);
  master = action.stream;
  if (ready.size == 0) return;
  const int64_t shown = displayTime(ready.time);
  const bool passed = rateNumerator >= 0 ? shown > pauseTarget : shown < pauseTarget;
  if (!passed) return;
  rateNumerator = 1;
  rateDenominator = 1;
  seekTo(multiFilePlayerNow(), pauseTarget);
}

void MultiFilePlayer::doStep(const PlayerAction& action) {
  if (!paused.load()) return;
  lag = 0;
  // A ready sample of the same stream that has not been written yet is the next picture. One whose
  // time equals lastWritten has been shown, so without reference frames outstanding it is dropped
  // below and a new sample is fetched.
  if (ready.size != 0 && action.stream == master &&
      (static_cast<uint64_t>(ready.time) != lastWritten.load() || referenceFrames > 0)) {
    produce();
    return;
  }
  master = action.stream;
  stepping = true;
  forgetReady();
  produce();
}
