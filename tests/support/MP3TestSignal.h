// MP3TestSignal.h - a sine tone in 16-bit PCM and the Goertzel power at one frequency.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// `frames` sample frames of a `frequency` Hz sine at `amplitude`, the same on every channel,
// starting at sample frame `first`.
inline std::vector<int16_t> sineTone(double frequency, int32_t sampleRate, int32_t channels, int32_t frames,
                                     int64_t first = 0, double amplitude = 10000) {
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
  for (int32_t i = 0; i < frames; ++i) {
    const auto v =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * double(first + i) / sampleRate)));
    for (int32_t c = 0; c < channels; ++c) pcm[static_cast<size_t>(i) * channels + c] = v;
  }
  return pcm;
}

// The power of channel `channel` of interleaved `pcm` at `frequency` (Goertzel), per sample.
inline double goertzelPower(const std::vector<int16_t>& pcm, int32_t channels, int32_t channel, double frequency,
                            int32_t sampleRate) {
  const double coefficient = 2 * std::cos(2 * M_PI * frequency / sampleRate);
  double s1 = 0, s2 = 0;
  size_t n = 0;
  for (size_t i = channel; i < pcm.size(); i += channels, ++n) {
    const double s0 = pcm[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return n == 0 ? 0 : (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (double(n) * double(n));
}
