// SoundSucker.h - the base of every audio consumer.
//
// A SoundSucker is a stream client pointed at an audio stream, with a clock of what it plays
// (0 here; the sound-card playback gives real values) and the audio settings of its trigger.
// Its connect keeps the locked form of StreamClient; listento does not lock.
//
// Thread safety: listento and listentoOne must not race with frame use; callers that may race
// use connect.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvstream/core/AudioSuckerTrigger.h"
#include "kvapi/kvstream/core/JClock.h"
#include "kvapi/kvstream/core/StreamClient.h"

class SoundSucker : public StreamClient, public JClock, public AudioSuckerTrigger, public virtual VideoCtl {
 public:
  explicit SoundSucker(uint32_t capabilities = 0) : AudioSuckerTrigger(capabilities) {}

  // StreamClient::switchStream without the client lock.
  virtual void listento(JStream* stream, int32_t* position);
  // listento(stream, null): starts at the newest frame.
  virtual void listentoOne(JStream* stream);

  // Class "SoundSucker" has no parameters: -3 for every well-formed command.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  // All 0.
  int32_t getFrameNumber() override;
  uint64_t getTimestamp() override;
  int64_t getMediaTime() override;
};
