// ASFFileSucker.cpp - attaching, the recorder thread's decimating pull loop and the output swap.
#include "kvapi/kvstream/core/ASFFileSucker.h"

#include <cstdarg>
#include <cstdlib>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jthread/JThreadErrorListener.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Records up to two attached streams into a file writer on a thread of its own. Attaching goes
// through updateState, which stores the descriptors, opens the output and sets the state that lets
// run() pull frames. pullVideo and pullAudio compute times from frame counts and hand the frames
// to the output. swapFileOutput opens a new writer in the caller's thread, and during recording
// leaves the switch itself to carryOutSwap on the recorder thread. Both sides share their state
// under the two reader locks.
constexpr const char* kSource = "kvapi/kvstream/ASFFileSucker";
constexpr uint32_t kCodecKvv2 = fourCC("KVV2");
constexpr uint32_t kFirstFieldTag = 0x40000000u;
constexpr uint32_t kSecondFieldTag = 0x41000000u;
constexpr uint32_t kAudioMissLimit = 4;
// Larger levels would not fit the key-frame test's 32-bit modulus.
constexpr uint32_t kMaxTemporalLevel = 31;

void logAt(int level, int line, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  safeVsnprintf(text, sizeof text, format, args);
  va_end(args);
  log(level, text, kSource, line, "ASFFileSucker", nullptr);
}

// Both reader locks, video first, for one scope.
class ReaderLocks {
 public:
  ReaderLocks(JMutex& video, JMutex& audio) : videoLock(video), audioLock(audio) {
    // All users of both locks take them in this order; the opposite order in one place could
    // deadlock with the recorder thread.
    videoLock.lock();
    audioLock.lock();
  }
  ~ReaderLocks() { release(); }
  void release() {
    // The flag makes a second release harmless, so swapFileOutput can let go early and the
    // destructor still runs at the end of the scope.
    if (!held) return;
    held = false;
    audioLock.unlock();
    videoLock.unlock();
  }

 private:
  JMutex& videoLock;
  JMutex& audioLock;
  bool held = true;
};

// The index counts 32-bit words. The copy avoids an unaligned read, and the caller must have
// checked that the payload reaches that far.
uint32_t payloadWord(const FrameHeader* frame, int index) {
  uint32_t word;
  __builtin_memcpy(&word, frame->payload() + 4 * index, 4);
  return word;
}

}  // namespace

ASFFileSucker::ASFFileSucker(JSocket* file, const char* fileName, const char* name) : JThread("ASFFileSucker") {
  output = FileOutput::create(file, fileName, name);
  if (output == nullptr) throw new JTextError(kSource, __LINE__, "unsupported output format: '%s'", fileName);
  try {
    start(15);
  } catch (JError*) {
    // The destructor does not run for an object whose constructor throws, so the writer has to be
    // deleted here.
    delete output;
    throw;
  }
}

ASFFileSucker::~ASFFileSucker() {
  try {
    // Detaching comes first, then the stop request and the join. The outputs and descriptors are
    // used by the recorder thread and can be freed only after it has ended.
    watchAndListen(nullptr, nullptr);
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  stopFlag = 1;
  join();
  stopFlag = 2;
  delete output;
  delete pending;
  std::free(videoInfo);
  std::free(audioInfo);
}

// ---- attaching ----

StreamInfo* ASFFileSucker::checkedInfo(JStream* stream, uint32_t type, const char* refusal) {
  if (stream == nullptr) return nullptr;
  StreamInfo* info = stream->getStreamInfo();
  if (info == nullptr || info->type != type) {
    std::free(info);
    throw new JTextError(refusal, kSource, __LINE__);
  }
  return info;
}

void ASFFileSucker::prepareVideo(StreamInfo* info) {
  // The file is opened with the rate that remains after decimation. At 25/1, a skip count of 1
  // gives 25/2, and a field setting as well gives 25/4, which is 6.25 frames a second.
  if (skipCount != 0) info->video.fpsDenominator *= skipCount + 1;
  if (fieldSetting != 0) info->video.fpsDenominator *= 2;
  temporalLevel = 0;
  // Only this codec carries a temporal level, in the first four extra bytes. For others the level
  // stays 0 and pullVideo treats each frame as a key frame.
  if (info->video.bmi.biCompression == kCodecKvv2 && info->videoExtraLength() >= 4) {
    uint32_t level;
    __builtin_memcpy(&level, info->videoExtra(), 4);
    temporalLevel = level > kMaxTemporalLevel ? kMaxTemporalLevel : level;
  }
}

void ASFFileSucker::watch(JStream* stream, int32_t* position) {
  // The type is checked and the descriptor copied before the locks are taken, so a refused stream
  // changes nothing in the recorder.
  StreamInfo* info = checkedInfo(stream, kStreamTypeVideo, "watch needs video type");
  ReaderLocks locks(Sucker::clientLock, SoundSucker::clientLock);
  try {
    Sucker::watch(stream, position);
  } catch (JError*) {
    std::free(info);
    throw;
  }
  updateState(stream != nullptr, false, info, nullptr, true, false);
}

void ASFFileSucker::listento(JStream* stream, int32_t* position) {
  StreamInfo* info = checkedInfo(stream, kStreamTypeAudio, "listento needs audio type");
  ReaderLocks locks(Sucker::clientLock, SoundSucker::clientLock);
  try {
    SoundSucker::listento(stream, position);
  } catch (JError*) {
    std::free(info);
    throw;
  }
  updateState(false, stream != nullptr, nullptr, info, false, true);
}

void ASFFileSucker::watchAndListenAt(JStream* video, int32_t* videoPosition, JStream* audio, int32_t* audioPosition) {
  StreamInfo* videoCopy = checkedInfo(video, kStreamTypeVideo, "watch needs video type");
  StreamInfo* audioCopy = nullptr;
  try {
    audioCopy = checkedInfo(audio, kStreamTypeAudio, "listento needs audio type");
    ReaderLocks locks(Sucker::clientLock, SoundSucker::clientLock);
    Sucker::watch(video, videoPosition);
    SoundSucker::listento(audio, audioPosition);
    updateState(video != nullptr, audio != nullptr, videoCopy, audioCopy, true, true);
  } catch (JError*) {
    std::free(videoCopy);
    std::free(audioCopy);
    throw;
  }
}

// Takes over `video` and `audio` (freed unless stored). REQUIRES: both reader locks held.
void ASFFileSucker::updateState(bool videoAttached, bool audioAttached, StreamInfo* video, StreamInfo* audio,
                                bool videoCall, bool audioCall) {
  const uint32_t now = state.load();
  // This is the state the call asks for, judged by which readers it concerns and not by what is
  // attached already. In state 4, watch(nullptr) asks for 3, which differs from the current state,
  // so the state stays 4 and run() merely passes over the missing video stream.
  const uint32_t recording = videoCall && audioCall ? kStateBoth : videoCall ? kStateVideo : kStateAudio;
  const bool attached = (!videoCall || videoAttached) && (!audioCall || audioAttached);
  try {
    if (attached && now == kStateNone) {
      if (videoCall) {
        prepareVideo(video);
        videoInfo = video;
        video = nullptr;
      }
      if (audioCall) {
        audioInfo = audio;
        audio = nullptr;
      }
      // The output may have been swapped to null before the first attachment. The descriptors are
      // stored all the same, and a later swapFileOutput opens its writer with them.
      if (output != nullptr) {
        if (recording == kStateBoth) {
          output->open(&videoInfo->video, &audioInfo->audio, nullptr);
        } else if (recording == kStateVideo) {
          output->openVideo(&videoInfo->video, nullptr, nullptr);
        } else {
          output->openAudio(&audioInfo->audio, nullptr, nullptr);
        }
      }
      state = recording;
    } else if (attached && now == kStatePaused) {
      state = recording;
    } else if (!attached && now == recording) {
      state = kStatePaused;
    }
  } catch (JError*) {
    std::free(video);
    std::free(audio);
    throw;
  }
  std::free(video);
  std::free(audio);
}

// ---- the recorder thread ----

void ASFFileSucker::run() {
  while (stopFlag.load() == 0) {
    bool written = false;
    try {
      // The locks cover a whole pass, so attaching and swapping happen between passes and never
      // while a frame is being written.
      ReaderLocks locks(Sucker::clientLock, SoundSucker::clientLock);
      if (state.load() >= kStateAudio) {
        if (Sucker::getStream() != nullptr) written = pullVideo();
        // pullAudio stands on the left of the || so that it runs even when a video frame was
        // written; the other way round, busy video would starve the audio.
        if (SoundSucker::getStream() != nullptr) written = pullAudio() || written;
      }
    } catch (JError* error) {
      passFailed(error);
    }
    // Sleeps only when nothing was written, and after the locks have been released, so that other
    // threads can attach or swap meanwhile.
    if (!written) JTime::sleep(JTime(10000));
  }
}

void ASFFileSucker::passFailed(JError* error) {
  logCaughtError(*error, kSource, __LINE__);
  JThreadErrorListener* listener = errorListener.load();
  if (listener != nullptr) {
    try {
      // A listener that returns false ends the recording. Without a listener, or when the listener
      // itself throws, the thread goes on. The error is deleted below, so a listener must not keep
      // the pointer.
      if (!listener->errorCaught(this, error)) stopFlag = 1;
    } catch (JError* listenerError) {
      logCatch(listenerError, kSource, __LINE__);
    }
  }
  delete error;
}

bool ASFFileSucker::pullVideo() {
  const uint32_t tag = fieldSetting == 1 ? kFirstFieldTag : fieldSetting == 2 ? kSecondFieldTag : 0;
  // With a field setting only every second frame counts, so the frames passed over double. Skip
  // count 1 gives 2 * 1 + 1 = 3, which takes one frame in four and matches the rate set by
  // prepareVideo.
  const int32_t offset = static_cast<int32_t>(skipCount == 0 ? 0 : fieldSetting == 0 ? skipCount : 2 * skipCount + 1);
  const auto* frame = reinterpret_cast<const FrameHeader*>(Sucker::getFrameAt(nullptr, tag, offset));
  if (frame == nullptr) {
    ++misses;
    // A silent stream must not keep the caller of swapFileOutput waiting for a key frame. At
    // temporal level 2 the fifth miss in a row, the first above 4, carries out the swap. pullAudio
    // counts in the same variable.
    if (swapPending && misses > (uint64_t{1} << temporalLevel)) {
      carryOutSwap();
      misses = 0;
    }
    return false;
  }
  misses = 0;
  const uint32_t length = frame->getLength();
  // At level 2, a second payload word of 8 marks a key frame and 9 does not. The length test comes
  // before payloadWord, so a payload under 8 bytes is not read and counts as key.
  const bool key = temporalLevel == 0 || length < 8 || payloadWord(frame, 1) % (uint64_t{1} << temporalLevel) == 0;
  // The switch comes before the write, so this key frame is the first video frame in the new
  // output.
  if (key && swapPending) carryOutSwap();
  // Without an output, or one opened without video (attached later), the frame is dropped.
  const int stream = output != nullptr ? output->getFileInfo()->videoStream : 0;
  if (stream == 0) return false;
  // Counted as read before the writer takes the frame, so that a reader of the total who saw the
  // frame written sees it counted.
  videoByteTotal = videoByteTotal.load() + length;
  bool written = false;
  if (frame->getTimestamp() == 0 && frame->getNumber() == 0) {
    logAt(9, __LINE__, "run() - Didn't add video frame due to null timestamp (ntp:%I64u,str:%u)\n",
          static_cast<unsigned long long>(frame->getTimestamp()), frame->getNumber());
  } else {
    const uint64_t numerator = videoInfo->video.fpsNumerator;
    const uint64_t denominator = videoInfo->video.fpsDenominator;
    // Times come from the running count, so rounding does not add up. At 30000/1001, frame 3
    // starts at 100 ms, while three durations of 33 ms would give 99. A zero numerator gives 0
    // instead of a division by zero.
    const uint64_t presentation = numerator == 0 ? 0 : videoFrames * denominator * 1000 / numerator;
    const uint32_t duration = numerator == 0 ? 0 : static_cast<uint32_t>(denominator * 1000 / numerator);
    output->writeChunk(stream, frame, static_cast<uint32_t>(presentation), duration, key);
    written = true;
  }
  // A frame left out for its null timestamp is still counted, so later frames keep their place in
  // time. A swap does not restart the count.
  ++videoFrames;
  return written;
}

bool ASFFileSucker::pullAudio() {
  const auto* frame = reinterpret_cast<const FrameHeader*>(SoundSucker::getFrameAt(nullptr, 0, 0));
  if (frame == nullptr) {
    ++misses;
    if (swapPending && misses > kAudioMissLimit) {
      carryOutSwap();
      misses = 0;
    }
    return false;
  }
  misses = 0;
  if (swapPending) carryOutSwap();
  const int stream = output != nullptr ? output->getFileInfo()->audioStream : 0;
  if (stream == 0) return false;
  audioByteTotal = audioByteTotal.load() + frame->getLength();
  bool written = false;
  if (frame->getTimestamp() == 0 && frame->getNumber() == 0) {
    logAt(9, __LINE__, "run() - Didn't add audio frame due to null timestamp (ntp:%I64u,str:%u)\n",
          static_cast<unsigned long long>(frame->getTimestamp()), frame->getNumber());
  } else {
    // The time assumes that each frame holds the descriptor's chunk size. With chunk 1024, block
    // align 4 and 176400 bytes a second, the duration is 23 ms and frame 10 starts at 232 ms.
    const uint64_t perChunk = uint64_t{audioInfo->audio.chunk} * audioInfo->audio.wfx.nBlockAlign * 1000;
    const uint64_t rate = audioInfo->audio.wfx.nAvgBytesPerSec;
    const uint64_t presentation = rate == 0 ? 0 : audioFrames * perChunk / rate;
    const uint32_t duration = rate == 0 ? 0 : static_cast<uint32_t>(perChunk / rate);
    output->writeChunk(stream, frame, static_cast<uint32_t>(presentation), duration, true);
    written = true;
  }
  ++audioFrames;
  return written;
}

void ASFFileSucker::carryOutSwap() {
  previous = output;
  output = pending;
  pending = nullptr;
  swapPending = false;
  // Signalled last: the waiting caller returns previous as soon as it wakes.
  swapDone.set();
}

// ---- swapping outputs ----

FileOutput* ASFFileSucker::swapFileOutput(FileOutput* next, JError** error, JParams* params) {
  ReaderLocks locks(Sucker::clientLock, SoundSucker::clientLock);
  delete pending;
  pending = next;
  if (error != nullptr) *error = nullptr;
  // Clears a signal left from an earlier swap, which would otherwise end the wait below before the
  // switch.
  swapDone.reset();
  if (next == nullptr) {
    FileOutput* old = previous = output;
    output = nullptr;
    logAt(3, __LINE__, "swapFileOutput(), Swapped to a NULL output, out=%p, old=%p\n", static_cast<void*>(output),
          static_cast<void*>(old));
    locks.release();
    if (error != nullptr) *error = new JTextError("Could not start a NULL output", kSource, __LINE__);
    return old;
  }
  try {
    // The new writer is opened here, so the recorder thread only has to exchange pointers. With no
    // descriptor stored yet it stays unopened, and updateState opens it at the first attachment.
    if (videoInfo != nullptr && audioInfo != nullptr) {
      next->open(&videoInfo->video, &audioInfo->audio, nullptr);
    } else if (videoInfo != nullptr) {
      next->openVideo(&videoInfo->video, params, nullptr);
    } else if (audioInfo != nullptr) {
      next->openAudio(&audioInfo->audio, params, nullptr);
    }
  } catch (JError* failure) {
    // Cleared before dropUnusable deletes the writer, so that the destructor does not delete it a
    // second time.
    pending = nullptr;
    return dropUnusable(next, failure, error);
  }
  const uint32_t now = state.load();
  // In these states the recorder thread pulls nothing and would never reach carryOutSwap, so the
  // switch is made here under the locks.
  if (now == kStateNone || now == kStatePaused) {
    previous = output;
    output = next;
    pending = nullptr;
    logAt(3, __LINE__, "swapFileOutput(), Swapped (paused), out=%p, old=%p\n", static_cast<void*>(output),
          static_cast<void*>(previous));
    return previous;
  }
  swapPending = true;
  // The recorder thread needs both locks to carry out the swap, so waiting while holding them
  // would never end.
  locks.release();
  swapDone.wait();
  logAt(3, __LINE__, "swapFileOutput(), Swapped (live), out=%p, old=%p\n", static_cast<void*>(next),
        static_cast<void*>(previous));
  return previous;
}

// REQUIRES: both reader locks held; they stay held.
FileOutput* ASFFileSucker::dropUnusable(FileOutput* next, JError* failure, JError** error) {
  logCaughtError(*failure, kSource, __LINE__);
  char text[1024];
  // The text is taken while the error still belongs to this method; below it is either handed to
  // the caller or deleted.
  failure->describe(text, sizeof text);
  logAt(9, __LINE__, "swapFileOutput(), Error starting new output %p: %s\n", static_cast<void*>(next), text);
  previous = output;
  output = nullptr;
  logAt(3, __LINE__, "swapFileOutput(), Destroying unusable output %p\n", static_cast<void*>(next));
  delete next;
  if (error != nullptr) {
    *error = failure;
  } else {
    delete failure;
  }
  logAt(3, __LINE__, "swapFileOutput(), Swapped (no output), out=%p, old=%p\n", static_cast<void*>(output),
        static_cast<void*>(previous));
  return previous;
}

int32_t ASFFileSucker::videoMissed() const {
  // The recorder thread holds this lock for a whole pass, so a caller may wait until the current
  // write is over.
  JAutoLock lock(Sucker::clientLock);
  return Sucker::lostFrames;
}

uint32_t ASFFileSucker::outputVideoFrames() const {
  // Read without a lock: during a live swap the recorder thread changes output only while the
  // swapping thread is blocked in its wait, so that thread can read it between its own calls.
  const FileInfo* info = output ? output->getFileInfo() : nullptr;
  return info ? info->videoFrameCount() : 0;
}

int32_t ASFFileSucker::audioMissed() const {
  JAutoLock lock(SoundSucker::clientLock);
  return SoundSucker::lostFrames;
}

int32_t ASFFileSucker::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  if (!forAnotherClass(command, "ASFFileSucker", &result)) return result;
  return DoubleSucker::control(command, reply, replyLength);
}
