// stretchFrames.cpp - the one-frame drop and insert and the linear stretch, for both sample widths.
#include "kvapi/kvstream/audio/stretchFrames.h"

#include <cstring>

namespace {

// Turns a drift correction into an output frame count and resamples to such a count. Both typed
// entry points share this template, which copies when the counts match, blends one pair of
// neighbours when they differ by one, and otherwise interpolates.
template <class Sample>
void stretch(const Sample* in, int32_t n, Sample* out, int32_t m, int32_t channels, uint32_t pick) {
  const size_t frame = size_t(channels) * sizeof(Sample);
  if (m == n) {
    std::memcpy(out, in, frame * n);
    return;
  }
  if (n >= 2 && (m == n - 1 || m == n + 1)) {
    const int32_t r = static_cast<int32_t>(pick % uint32_t(n - 1));
    const bool drop = m == n - 1;
    // With n = 5 and r = 1, a drop copies 1 frame, averages frames 1 and 2 and resumes at 3; an
    // insert copies 2 and resumes at 2.
    const int32_t before = drop ? r : r + 1;
    std::memcpy(out, in, frame * before);
    for (int32_t c = 0; c < channels; ++c)
      out[before * channels + c] =
          static_cast<Sample>((int32_t{in[r * channels + c]} + int32_t{in[(r + 1) * channels + c]}) / 2);
    const int32_t from = drop ? r + 2 : r + 1;
    std::memcpy(out + (before + 1) * channels, in + from * channels, frame * (n - from));
    return;
  }
  for (int32_t j = 0; j < m; ++j) {
    const int64_t p = int64_t{j} * n;
    const int64_t k = p / m;
    for (int32_t c = 0; c < channels; ++c) {
      // The last input frame has no right-hand neighbour, so it is repeated instead of reading
      // past the input.
      if (k >= n - 1) {
        out[j * channels + c] = in[(n - 1) * channels + c];
      } else {
        const int64_t f = p - k * m;
        out[j * channels + c] =
            static_cast<Sample>((in[k * channels + c] * (m - f) + in[(k + 1) * channels + c] * f) / m);
      }
    }
  }
}

}  // namespace

int32_t correctedFrameCount(int32_t n, int64_t correction, int64_t* remainder) {
  // With n = 1000, correction 1500 and remainder 0 this is -1500000: m becomes 999 and -500000 is
  // carried, so the next such call yields 998.
  const int64_t shifted = *remainder - int64_t{n} * correction;
  const int32_t m = n + static_cast<int32_t>(shifted / 1000000);
  *remainder = shifted - int64_t{m - n} * 1000000;
  return m;
}

void stretchFrames16(const int16_t* in, int32_t n, int16_t* out, int32_t m, int32_t channels, uint32_t pick) {
  stretch(in, n, out, m, channels, pick);
}

void stretchFrames8(const uint8_t* in, int32_t n, uint8_t* out, int32_t m, int32_t channels, uint32_t pick) {
  stretch(in, n, out, m, channels, pick);
}
