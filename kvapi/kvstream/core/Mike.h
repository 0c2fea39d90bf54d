// Mike.h - the base of every audio producer: a stream with a name for its log lines.
//
// A subclass gives its buffer with JStream::init and writes frames with the JStream writer
// operations. Its text control is that of JStream. The PCM values of its audio descriptor are
// read and set as four numbers (AudioInfo).
//
// Thread safety: as JStream and JTraceableObject.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JTraceableObject.h"

class Mike : public JStream, public JTraceableObject {
 public:
  struct AudioInfo {
    uint32_t samplesPerSec = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
    uint32_t samplesPerChunk = 0;
  };

  // No buffer yet; `traceMask` and `name` as for JTraceableObject.
  Mike(uint32_t* traceMask, const char* name) : JTraceableObject(traceMask, name) {}

  // The values of the audio descriptor; zeros without an audio descriptor.
  void getAudioInfo(AudioInfo& out);
  // Sets a PCM descriptor of these values (StreamInfo::fromWaveFormat).
  void setAudioInfo(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels, uint32_t samplesPerChunk);
};
