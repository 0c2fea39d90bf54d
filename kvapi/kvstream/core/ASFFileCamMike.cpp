// ASFFileCamMike.cpp - the paced playing thread of a recorded file's video and audio.
#include "kvapi/kvstream/core/ASFFileCamMike.h"

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Plays a media file as live streams from one thread. startUp prepares a stream part for video and
// for audio where the reader has a descriptor, chooses the pacing stream and starts the thread
// last. playFrames decides when a frame is due, readPaced reads up to the next frame of the pacing
// stream, and deliver reads the payload into its stream's buffer or skips it. Controls reach the
// loop through the fields under stateLock and through wakeEvent.
constexpr uint32_t kVideoChunkBytes = 131072;
constexpr int32_t kVideoChunks = 13;
constexpr uint32_t kAudioChunkBytes = 96032;
constexpr int32_t kAudioChunks = 5;
constexpr int kThreadPriority = 15;
constexpr int64_t kIdleSleepMs = 10;

FileInput* openReader(JFileSocket* file, bool loop, ASFFileCamMike::Readers readers, int kind) {
  FileInput* made = readers == ASFFileCamMike::Readers::kByContent ? FileInput::create(file, loop)
                                                                   : FileInput::createByType(file, loop, kind);
  // A file the factory does not accept is deleted here, because there is no reader to take it over
  // and the calling constructor is about to fail.
  if (made == nullptr) {
    delete file;
    throw new JTextError("unknown file type", __FILE__, __LINE__);
  }
  return made;
}

const StreamInfo* descriptorOf(FileInfo* info, int stream) {
  if (info == nullptr || stream <= 0 || info->stream(stream) == nullptr) return nullptr;
  return info->stream(stream)->descriptor;
}

}  // namespace

ASFFileCamMike::ASFFileCamMike(JFileSocket* file, bool loop, const uint32_t* firstFrame, uint32_t words,
                               bool signalWrap, Readers readers)
    : DoubleCam(nullptr, "ASFFileCamMike"),
      JThread("ASFFileCamMike"),
      reader(openReader(file, loop, readers, 0)),
      wakeEvent(false, false),
      signalWrap(signalWrap) {
  startUp(false, firstFrame, words, true);
}

ASFFileCamMike::ASFFileCamMike(JFileSocket* file, const uint32_t* firstFrame, uint32_t words, bool heapOnly,
                               int readerKind, bool signalWrap)
    : DoubleCam(nullptr, "ASFFileCamMike"),
      JThread("ASFFileCamMike"),
      reader(openReader(file, true, Readers::kByTypeContent, readerKind)),
      wakeEvent(false, false),
      signalWrap(signalWrap) {
  startUp(true, firstFrame, words, heapOnly);
}

ASFFileCamMike::~ASFFileCamMike() {
  // The thread uses the reader and publishes into the base streams, so it must have ended before
  // either is torn down.
  stopThread();
  reader.reset();
}

void ASFFileCamMike::stopThread() {
  int32_t running = 0;
  // Only the caller that moves the state from 0 to 1 wakes and joins the thread. The state changes
  // before the wake-up, so that a paused thread sees the request as soon as it wakes.
  if (stopState.compare_exchange_strong(running, 1)) {
    wakeEvent.set();
    join();
  }
}

void ASFFileCamMike::startUp(bool play, const uint32_t* firstFrame, uint32_t words, bool heapOnly) {
  playing = play;
  FileInfo* info = reader->getFileInfo();
  const int video = info != nullptr ? info->videoStream : 0;
  const int audio = info != nullptr ? info->audioStream : 0;
  if (const StreamInfo* d = descriptorOf(info, video)) {
    videoStream = video;
    Camera::init(kVideoChunkBytes, kVideoChunks, false, 1, heapOnly);
    Camera::setStreamInfo(StreamInfo::duplicate(d));
  } else {
    hasVideo = false;
  }
  if (const StreamInfo* d = descriptorOf(info, audio)) {
    audioStream = audio;
    Mike::init(kAudioChunkBytes, kAudioChunks, false, 1, heapOnly);
    Mike::setStreamInfo(StreamInfo::duplicate(d));
  } else {
    hasAudio = false;
  }
  if (!hasVideo && !hasAudio) throw new JTextError("no audio or video", __FILE__, __LINE__);
  pacingStream = hasVideo ? videoStream : audioStream;
  if (hasVideo && firstFrame != nullptr && words != 0) Camera::writeFrame(firstFrame, words);
  // A plain entry, not the virtual run: the thread must not read the dispatch table while a
  // derived player is still being built.
  create(&ASFFileCamMike::playThread, this, kThreadPriority, 0);
}

const StreamInfo* ASFFileCamMike::pacingInfo() const { return descriptorOf(reader->getFileInfo(), pacingStream); }

int32_t ASFFileCamMike::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result = kVideoCtlUnknown;
  if (!forAnotherClass(command, "FileCam", &result)) return result;
  return DoubleCam::control(command, reply, replyLength);
}

void ASFFileCamMike::playThread(void* self) { static_cast<ASFFileCamMike*>(self)->playFrames(); }

void ASFFileCamMike::playFrames() {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
  StreamInfo::frameDuration(pacingInfo(), &numerator, &denominator);
  if (numerator == 0 || denominator == 0) {
    stopState = 2;
    return;
  }
  uint64_t reference = JTime::preciseNow().value;
  uint64_t count = 0;
  int32_t pacedSpeed = 0;
  auto resetPace = [&] {
    reference = JTime::preciseNow().value;
    count = 0;
  };
  while (stopState == 0) {
    stateLock.lock();
    // A new speed restarts clock and count; otherwise the frames already counted would be timed
    // again at the new speed and the next one would come far too early or too late.
    if (speed != pacedSpeed) {
      pacedSpeed = speed;
      resetPace();
    }
    if (!playing) {
      stateLock.unlock();
      wakeEvent.wait();
      {
        JAutoLock guard(stateLock);
        pacedSpeed = speed;  // a speed given with the wake-up starts with this pace
      }
      resetPace();
      count = 1;  // the frame read now is the first of the new pace
    } else {
      const uint64_t divisor = static_cast<uint64_t>(pacedSpeed > 0 ? pacedSpeed : 100);
      // The due time comes from the whole count, not from a sum of rounded steps, so rounding and
      // late wake-ups do not add up. With numerator 100, denominator 3 and speed 100, frame 1 is
      // due at 33333 and frame 3 at 100000, not 99999. Speed 200 halves these; a speed of 0 or
      // less is paced as 100.
      const uint64_t due = count * numerator * 100000 / denominator / divisor;
      if (JTime::preciseNow().value - reference < due) {
        stateLock.unlock();
        JTime::sleep(JTime::fromMilliseconds(kIdleSleepMs));
        continue;
      }
      ++count;
      stateLock.unlock();
    }
    // stopThread also ends the wait of a paused thread, so the state is tested again before a
    // frame is read.
    if (stopState != 0) break;
    try {
      if (!readPaced()) break;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      break;
    }
    if (wrapped.exchange(false)) resetPace();
  }
  stopState = 2;
}

bool ASFFileCamMike::readPaced() {
  int32_t target;
  {
    JAutoLock guard(stateLock);
    target = seekTarget;
    seekTarget = -1;
  }
  uint64_t time = 0;
  uint32_t flags = 0;
  if (target >= 0) {
    const uint32_t size = reader->seekToIndex(pacingStream, static_cast<uint32_t>(target), &time, &flags, false);
    // A seek that yields no frame leaves current as it was and keeps the thread running.
    if (size == 0) return true;
    {
      JAutoLock guard(stateLock);
      current = target;
    }
    deliver(pacingStream, size, time, flags);
    return true;
  }
  for (;;) {
    int stream = 0;
    uint32_t size = 0;
    const int result = reader->readHeader(&stream, &size, &time, &flags);
    // -1 is also the end of a file whose reader has no separate end code.
    if (result == -1 || result == -2) {
      // The end of the file only pauses: returning true keeps the thread alive, so a later seek or
      // play can wake it.
      eofFlag.set();
      JAutoLock guard(stateLock);
      playing = false;
      return true;
    }
    if (result < 0) return false;
    // The header just read belongs to a frame after the wrap, so the loop goes on to deliver it.
    // Setting current to -1 makes the next paced frame number 0.
    if (result == 1) {
      if (signalWrap) eofFlag.set();
      wrapped = true;
      JAutoLock guard(stateLock);
      current = -1;
    }
    if (stream == pacingStream) {
      {
        JAutoLock guard(stateLock);
        ++current;
      }
      deliver(stream, size, time, flags);
      return true;
    }
    deliver(stream, size, time, flags);
  }
}

void ASFFileCamMike::deliver(int stream, uint32_t size, uint64_t time, uint32_t flags) {
  JStream* part = nullptr;
  if (stream != 0 && stream == videoStream) part = static_cast<Camera*>(this);
  if (stream != 0 && stream == audioStream) part = static_cast<Mike*>(this);
  // A frame of an unused stream, or one too large for the buffer, still has its payload skipped,
  // so that the next readHeader starts at a header.
  if (part == nullptr || size > static_cast<uint32_t>(part->maxPayload())) {
    reader->skip(size);
    return;
  }
  auto* header = reinterpret_cast<FrameHeader*>(part->getWriteBuffer());
  const uint32_t got = reader->read(header->payload(), size);
  header->setLength(got);
  header->setNumber(flags);
  header->timestamp = time;
  if (part == static_cast<Camera*>(this))
    part->publishFrame();
  else
    part->publish(1, 0);
}
