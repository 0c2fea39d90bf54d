// Mike.cpp - the PCM values of an audio producer's descriptor.
#include "kvapi/kvstream/core/Mike.h"

#include <cstdlib>
#include <memory>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// Translates between a stream's audio descriptor and four plain PCM numbers. The read clears its
// result first, so a missing or non-audio descriptor leaves zeros, and the unique_ptr frees the
// descriptor with std::free on each return path.
void Mike::getAudioInfo(AudioInfo& out) {
  out = AudioInfo{};
  const std::unique_ptr<StreamInfo, decltype(&std::free)> described(getStreamInfo(), &std::free);
  if (described == nullptr || described->type != kStreamTypeAudio) return;
  out.samplesPerSec = described->audio.wfx.nSamplesPerSec;
  out.bitsPerSample = described->audio.wfx.wBitsPerSample;
  out.channels = described->audio.wfx.nChannels;
  out.samplesPerChunk = described->audio.chunk;
}

void Mike::setAudioInfo(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels, uint32_t samplesPerChunk) {
  setStreamInfo(StreamInfo::fromWaveFormat(samplesPerSec, bitsPerSample, channels, samplesPerChunk));
}
