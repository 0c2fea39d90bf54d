// CASource.cpp - the audio part's base.
#include "kvactivexctrl/pictor/internal/sources/CASource.h"

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// Stores the address and copies an audio format into the narrower integers of the description,
// where a nonzero sample rate marks the part as having audio; queue changes without a stream are
// dropped.
CASource::CASource(const char* url) { setUrl(url); }

void CASource::setQueue(int n) {
  if (stream) stream->setQueue(n);
}

void CASource::describeAudio(const StreamAudioPart& part) {
  audio.sampleRate = static_cast<int32_t>(part.wfx.nSamplesPerSec);
  audio.bitsPerSample = static_cast<int16_t>(part.wfx.wBitsPerSample);
  audio.channels = static_cast<int16_t>(part.wfx.nChannels);
  audio.chunk = static_cast<int16_t>(part.chunk);
}
