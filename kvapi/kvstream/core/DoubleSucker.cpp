// DoubleSucker.cpp - the combined video and audio consumer.
#include "kvapi/kvstream/core/DoubleSucker.h"

void DoubleSucker::watchAndListen(JStream* video, JStream* audio) { watchAndListenAt(video, nullptr, audio, nullptr); }

void DoubleSucker::watchAndListenAt(JStream* video, int32_t*, JStream* audio, int32_t*) {
  watchAndListen(video, audio);
}

// The base is named because each side keeps its own reader; one part can be null while the other
// is attached.
Sucker* DoubleSucker::videoPart() { return Sucker::getStream() != nullptr ? this : nullptr; }

// The return converts this to its SoundSucker base, so the address can differ from the one
// videoPart gives.
SoundSucker* DoubleSucker::audioPart() { return SoundSucker::getStream() != nullptr ? this : nullptr; }

int32_t DoubleSucker::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  if (!forAnotherClass(command, "DoubleSucker", &result)) return result;
  result = Sucker::control(command, reply, replyLength);
  return result == kVideoCtlUnknown ? SoundSucker::control(command, reply, replyLength) : result;
}
