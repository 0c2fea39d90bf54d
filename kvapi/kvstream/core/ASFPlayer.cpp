// ASFPlayer.cpp - the play controls of a recorded file player.
#include "kvapi/kvstream/core/ASFPlayer.h"

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/StreamRecord.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// Turns play controls into changes of the fields that the base class's playing thread reads. The
// setters work under stateLock and signal wakeEvent where a paused thread has to act, so they
// return before the frame concerned is delivered. Positions in seconds are frame numbers times
// frameSeconds, which is computed once from the pacing stream.
ASFPlayer::ASFPlayer(JFileSocket* file, bool loop, const uint32_t* firstFrame, uint32_t words, bool signalWrap,
                     Readers readers)
    : ASFFileCamMike(file, loop, firstFrame, words, signalWrap, readers), looping(loop) {
  computeFrameSeconds();
}

ASFPlayer::ASFPlayer(JFileSocket* file, bool loop, bool signalWrap) : ASFPlayer(file, loop, nullptr, 0, signalWrap) {}

void ASFPlayer::computeFrameSeconds() {
  const double ms = StreamInfo::frameDurationMs(pacingInfo());
  // seekSeconds divides by frameSeconds, so a duration of zero must not replace its value.
  if (ms > 0.0) frameSeconds = ms * 0.001;
}

void ASFPlayer::pause() {
  JAutoLock guard(stateLock);
  playing = false;
}

void ASFPlayer::play() {
  JAutoLock guard(stateLock);
  playing = true;
  wakeEvent.set();
}

void ASFPlayer::playAt(double factor) {
  JAutoLock guard(stateLock);
  // Stored in whole hundredths, cut toward zero: 1.5 becomes 150. It is set before the wake-up, so
  // the new pace starts with it.
  speed = static_cast<int32_t>(factor * 100);
  playing = true;
  wakeEvent.set();
}

void ASFPlayer::setSpeed(double factor) {
  JAutoLock guard(stateLock);
  speed = static_cast<int32_t>(factor * 100);
}

// With playing still false, the thread delivers one paced frame and waits again.
void ASFPlayer::step() { wakeEvent.set(); }

int32_t ASFPlayer::seekSeconds(double seconds) {
  // Cuts to the frame being shown at that time: 1.03 s at 0.04 s a frame is 25.75, so frame 25.
  const auto frame = static_cast<int32_t>(seconds / frameSeconds);
  seekFrame(frame);
  return frame;
}

void ASFPlayer::seekFrame(int32_t frame) {
  JAutoLock guard(stateLock);
  seekTarget = frame;
  // A paused thread is woken to show the target frame; a playing one takes the target with its
  // next due frame.
  if (!playing) wakeEvent.set();
}

int32_t ASFPlayer::currentFrame() {
  JAutoLock guard(stateLock);
  return current;
}

double ASFPlayer::currentSeconds() { return currentFrame() * frameSeconds; }

double ASFPlayer::lengthSeconds() { return frameCount() * frameSeconds; }

int32_t ASFPlayer::frameCount() {
  FileInfo* info = reader->getFileInfo();
  if (info == nullptr) return 0;
  const uint32_t video = info->videoFrameCount();
  return static_cast<int32_t>(video != 0 ? video : info->audioFrameCount());
}

bool ASFPlayer::isPlaying() {
  JAutoLock guard(stateLock);
  return playing;
}

bool ASFPlayer::isLooping() {
  JAutoLock guard(stateLock);
  return looping;
}

void ASFPlayer::setLooping(bool loop) {
  JAutoLock guard(stateLock);
  looping = loop;
  reader->setLoop(loop);
}

double ASFPlayer::speedFactor() {
  JAutoLock guard(stateLock);
  return speed * 0.01;
}

int64_t ASFPlayer::duration() {
  FileInfo* info = reader->getFileInfo();
  const StreamRecord* record = info != nullptr ? info->stream(pacingStream) : nullptr;
  // The times are unsigned, so a last time before the first would otherwise wrap to a huge length.
  if (record == nullptr || record->lastTime.value < record->firstTime.value) return 0;
  return static_cast<int64_t>(record->lastTime.value - record->firstTime.value);
}
