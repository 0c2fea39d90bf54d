// DoubleCam.h - a producer of two streams at once: video (its Camera part) and audio (its Mike
// part).
//
// Each part is a whole JStream with its own buffer and descriptor; a subclass initialises the
// parts it has and marks the others absent. Consumers take the parts through camera() and
// mike(). The text control answers the class "DoubleCam", which has no parameters (every
// well-formed command is answered with -3, syntax errors keep their code), and passes every
// other class first to the video part's control and, when that answers -3, to the audio part's.
//
// Thread safety: as JStream, per part.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/Camera.h"
#include "kvapi/kvstream/core/Mike.h"

class DoubleCam : public Camera, public Mike {
 public:
  // Both parts present, without buffers yet; `traceMask` and `name` name both parts' lines.
  DoubleCam(uint32_t* traceMask, const char* name);

  // The video part, null when the producer has no video.
  Camera* camera() { return hasVideo ? static_cast<Camera*>(this) : nullptr; }
  // The audio part, null when the producer has no audio.
  Mike* mike() { return hasAudio ? static_cast<Mike*>(this) : nullptr; }
  // Gives the audio part a PCM descriptor of this wave format.
  void setAudioFormat(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels, uint32_t samplesPerChunk);

  int32_t control(const char* command, char* reply, int32_t replyLength) override;

 protected:
  bool hasVideo = true;
  bool hasAudio = true;
};
