// SoundSucker.cpp - the audio consumer base.
#include "kvapi/kvstream/core/SoundSucker.h"

// Points the client at an audio stream without locking, and answers clock queries with zeros for
// consumers that have no clock of their own.
void SoundSucker::listento(JStream* stream, int32_t* position) { switchStream(stream, position); }

void SoundSucker::listentoOne(JStream* stream) { listento(stream, nullptr); }

int32_t SoundSucker::control(const char* command, char*, int32_t) {
  int32_t result;
  // Whatever class the command names, result is the answer.
  forAnotherClass(command, "SoundSucker", &result);
  return result;
}

int32_t SoundSucker::getFrameNumber() { return 0; }

uint64_t SoundSucker::getTimestamp() { return 0; }

int64_t SoundSucker::getMediaTime() { return 0; }
