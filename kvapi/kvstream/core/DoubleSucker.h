// DoubleSucker.h - a consumer of one video and one audio stream at once.
//
// Two independent readers: the Sucker side reads the video stream, the SoundSucker side the
// audio stream. The two attach forms are defined by each other, so a concrete double consumer
// overrides one of them.
//
// Thread safety: as Sucker and SoundSucker.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/SoundSucker.h"
#include "kvapi/kvstream/core/Sucker.h"

class DoubleSucker : public Sucker, public SoundSucker {
 public:
  explicit DoubleSucker(uint32_t capabilities = 0) : SoundSucker(capabilities) {}

  // watchAndListenAt(video, null, audio, null).
  virtual void watchAndListen(JStream* video, JStream* audio);
  // watchAndListen(video, audio); the positions are not used.
  virtual void watchAndListenAt(JStream* video, int32_t* videoPosition, JStream* audio, int32_t* audioPosition);
  // This object while the video reader is attached, else null.
  virtual Sucker* videoPart();
  // The SoundSucker side while the audio reader is attached, else null.
  virtual SoundSucker* audioPart();

  // Class "DoubleSucker" has no parameters; other classes go to Sucker, then SoundSucker.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
};
