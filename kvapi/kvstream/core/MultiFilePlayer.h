// MultiFilePlayer.h - plays recorded media files into live streams at any rate, either way.
//
// Reads the samples of a MultiFileInput and writes each into one JStream per file stream, paced
// against the wall clock, so that displays, sound output and recorders consume a file as they
// consume a network stream. Requests (IMultiFilePlayer) are queued, at most 10 at a time, and
// carried out by the player's own thread, which owns all pacing state. Pacing runs on a 10 ms
// periodic timer in 64-bit integer microseconds (nanoseconds for the lag). Below about two
// display periods per frame it reads sample after sample, dropping samples that would come
// faster than the display's field rate and jumping ahead by seeking when late; at higher or
// negative rates it plays by seeking ("trick" mode), dropping positions whose time has passed.
// The end of a single input pauses the player once a temporal decoder was flushed with
// pre-encoded reference frames; a looping reader continues the time line without a jump.
//
// The master stream is the stream of the last play, seek or step request; samples of the other
// streams are written as they come between two samples of the master stream.
//
// Thread safety: requests and queries may come from any thread; they take the player lock,
// which the player thread takes only to dequeue. The player thread alone reads the input and
// writes the output streams. isPaused, isPausedWithNoRequestPending and currentTime take no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "kvapi/kviofilters/MultiFileInput.h"
#include "kvapi/kvstream/core/IMultiFilePlayer.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JSemaphore.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"

class FileInfo;
class FileInput;
class FileSequence;
class JError;
class JStream;
class MultiFileInputListener;
struct StreamInfo;

struct PlayerAction {
  enum Kind : uint32_t { kStop = 0, kPlay = 1, kPlay2 = 2, kPause = 3, kPause2 = 4, kStep = 5, kSeek = 6 };
  uint32_t kind;
  int32_t stream;
  JTime timeA;  // a sample time stamp
  JTime timeB;  // a wall-clock time, 0 = now
  int32_t rateNumerator;
  uint32_t rateDenominator;
  bool timeMode;
};

class MultiFilePlayer : public IMultiFilePlayer, public JThread {
 public:
  static constexpr int32_t kMaxPendingActions = 10;

  // Single-input mode over `input` (owned from now on). Both constructors create the output
  // streams and start the player thread, paused.
  MultiFilePlayer(FileInput* input, bool seekByTime, MultiFileInputListener* listener);
  // Sequence mode over `sequence` (not owned), whose first file is described by `first`.
  MultiFilePlayer(FileSequence* sequence, FileInfo* first, MultiFileInputListener* listener);
  // Stops and joins the thread, then deletes the output streams and the input.
  ~MultiFilePlayer() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  void getBufferDurationMs(int streamNumber, uint32_t* iNumerator, uint32_t* iDenominator) override;
  // play, play2 and seekToTimeStamp throw JTextError* "Playrate cannot be zero"; a request
  // naming a stream the input does not have throws "Unknown stream number"; every request throws
  // "MultiFilePlayer action queue full" when 10 are pending. A refused request changes nothing.
  // REQUIRES: iRateDenominator is not 0.
  void play2(const JTime& timeStampNtp, const JTime& timePlayStart, bool bTimeMode, int iRateNumerator,
             uint32_t iRateDenominator, int streamNumber) override;
  void play(bool bTimeMode, int iRateNumerator, uint32_t iRateDenominator, int streamNumber) override;
  void step(int streamNumber) override;
  void pause2(const JTime& timeStampNtp, int streamNumber) override;
  void pause() override;
  void seekToTimeStamp(const JTime& timeThen, const JTime& timePlayStart, bool bTimeMode, int iRateNumerator,
                       uint32_t iRateDenominator, int streamNumber) override;

  int32_t streamCount();
  int32_t audioStreamNumber();
  int32_t videoStreamNumber();
  // A heap copy of the descriptor of `stream` (freed with std::free), null when it has none.
  StreamInfo* streamInfo(int32_t stream);
  // The output stream of a 1-based stream number; null outside the range or without descriptor.
  JStream* outputStream(int32_t stream);
  JStream* videoOutputStream();
  JStream* audioOutputStream();
  // Whether the player thread last left the player paused (true at first). A request queued but
  // not yet carried out (a play) leaves it as it was.
  bool isPaused() const { return paused.load(); }
  // Whether the player is paused with every request queued before the call carried out: the end
  // of the input or a pause, never a play still waiting for the player thread. Takes no lock.
  bool isPausedWithNoRequestPending() const;
  // The time stamp of the last sample written (at first the input's start time).
  JTime currentTime() const { return JTime(lastWritten.load()); }

 protected:
  void run() override;

 private:
  struct Sample {
    uint32_t size = 0;  // 0: none
    int32_t stream = 0;
    int64_t time = 0;
    uint32_t flags = 0;
  };
  struct StreamPace {
    int64_t durationUs = 0;  // fd
    int64_t durationNs = 0;
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    bool temporal = false;
    int64_t delay = 0;                 // d: frames a temporal decoder holds back
    uint32_t displayNumerator = 1000;  // ν
    uint32_t displayDenominator = 1;
  };

  void createOutputs();
  void queueAction(PlayerAction* action);
  void queueRated(uint32_t kind, JTime a, JTime b, bool timeMode, int numerator, uint32_t denominator, int stream);
  int32_t resolveStream(int32_t stream) const;
  const StreamPace& pace() const;

  // The player thread.
  void carryOut(const PlayerAction& action);
  void doPlay(const PlayerAction& action);
  void doPlay2(const PlayerAction& action);
  void doPause2(const PlayerAction& action);
  void doStep(const PlayerAction& action);
  void seekTo(int64_t wallStart, int64_t mediaStart);
  void produce();
  void normalStep(int64_t now1);
  void trickStep(int64_t now1);
  // Seeks the master stream to `target` and brings a temporal decoder up to it; the ready sample
  // is the first one to show. Throws JTextError* "EOF" when the input runs out before the target.
  void positionAt(int64_t target);
  // The next sample of the master stream into `ready`; false when none could be read.
  bool nextOfStream();
  void deliverFrame(const Sample& sample, uint32_t writeFlags);
  void deliverReference();
  // Skips the ready sample's payload and marks none ready; dropReady logs a failed skip.
  void forgetReady();
  void dropReady();
  // Ends a failed jump or seek: the end of the input, paused.
  void endAtFailure(JError* error, int line);
  void stopPlaying();
  void armTimer();
  void decideTrick();
  int64_t dueTime(int64_t sampleTime) const;
  int64_t displayTime(int64_t sampleTime) const;

  MultiFileInput input;
  std::vector<JStream*> outputs;
  std::vector<StreamPace> paces;
  std::deque<std::unique_ptr<PlayerAction>> actions;
  int32_t pendingActions = 0;
  JSemaphore actionCount{0, kMaxPendingActions};
  JMutex playerLock;
  std::atomic<bool> paused{true};
  std::atomic<uint64_t> queuedActions{0};   // every request queued so far
  std::atomic<uint64_t> handledActions{0};  // those the player thread has carried out
  std::atomic<uint32_t> stopFlag{0};
  std::atomic<uint64_t> lastWritten{0};
  uint32_t referenceFrames = 0;
  bool afterSeek = false;

  // Pacing state of the player thread.
  int32_t master = 0;
  int32_t rateNumerator = 1;
  uint32_t rateDenominator = 1;
  int64_t wallStart = 0;   // W0
  int64_t mediaStart = 0;  // M0
  bool mediaStartSet = false;
  int64_t nextDue = 0;      // Tn
  int64_t pauseTarget = 0;  // P, 0 = none
  Sample ready;
  bool trick = false;
  bool stepping = false;
  uint64_t trickCount = 0;  // k
  int64_t lag = 0;          // L, nanoseconds
  bool endOfInput = false;  // E
  int64_t endTime = 0;
  JWaitableTimer timer{false};
};
