// CASource.h - the audio part of a source entry: its stream and audio description.
//
// The concrete audio parts (network, in-process, sound card, file) fill the description and
// the stream; the control reads the description as one block.
//
// Thread safety: owned by the control's thread (see CSource).
#pragma once

#include <cstdint>

#include "kvactivexctrl/pictor/internal/sources/CSource.h"

class JStream;

// Sample rate (per second), bits per sample, channels, samples per buffer.
struct StreamAudioPart;

struct AudioDescription {
  int32_t sampleRate = 0;
  int16_t bitsPerSample = 0;
  int16_t channels = 0;
  int16_t chunk = 0;
};

class CASource : public virtual CSource {
 public:
  // `url`: the address the part is made from (kept when the part has one already).
  explicit CASource(const char* url);
  ~CASource() override = default;

  // The audio stream, null when none. (Not virtual: no part overrides it, and CAVFileSource
  // answers it for audio and CVSource::getStream for video.)
  JStream* getStream() const { return stream; }
  // With a stream, sets its own chunk count to `n`.
  void setQueue(int n);
  int getFormatTag() const { return formatTag; }
  bool hasAudio() const { return audio.sampleRate != 0; }
  // audio takes the rate, sample bits, channels and chunk of `part`.
  void describeAudio(const StreamAudioPart& part);

  JStream* stream = nullptr;  // not owned
  AudioDescription audio;
  int32_t formatTag = 1;  // PCM
};
