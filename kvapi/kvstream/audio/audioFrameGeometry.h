// audioFrameGeometry.h - the bytes, byte rate and duration of one frame of PCM audio.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

struct AudioFrameGeometry {
  int32_t bytes;               // (samples x bits / 8) x channels
  double bytesPerMicrosecond;  // rate x bits x channels / 8,000,000
  int64_t duration;            // bytes / bytesPerMicrosecond, whole microseconds
};

// REQUIRES: sampleRate, bitsPerSample and channels above 0.
AudioFrameGeometry audioFrameGeometry(int32_t samples, int32_t sampleRate, int32_t bitsPerSample, int32_t channels);
