// audioFrameGeometry.cpp - PCM frame arithmetic of the audio converters.
#include "kvapi/kvstream/audio/audioFrameGeometry.h"

// Size and byte rate come first because the duration divides one by the other: 1024 samples of
// 16-bit stereo at 48000 give 4096 bytes, 0.192 bytes per microsecond and 21333 microseconds.
AudioFrameGeometry audioFrameGeometry(int32_t samples, int32_t sampleRate, int32_t bitsPerSample, int32_t channels) {
  AudioFrameGeometry g{};
  g.bytes = static_cast<int32_t>(int64_t{samples} * bitsPerSample / 8) * channels;
  g.bytesPerMicrosecond = double(sampleRate) * bitsPerSample * channels * 1.25e-7;
  g.duration = static_cast<int64_t>(g.bytes / g.bytesPerMicrosecond);
  return g;
}
