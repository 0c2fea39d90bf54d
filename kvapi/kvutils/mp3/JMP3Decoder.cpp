// JMP3Decoder.cpp - the library decoder with interleaved output.
#include "kvapi/kvutils/mp3/JMP3Decoder.h"

#include <lame/lame.h>

#include <cstdarg>

#include "kvapi/kvutils/base/JError.h"

namespace {

constexpr int32_t kMaxSamplesPerChannel = 1152;

// Swallows the library's error, message and debug text, which newState routes here.
void quiet(const char*, va_list) {}

hip_t newState() {
  hip_t state = hip_decode_init();
  if (state != nullptr) {
    hip_set_errorf(state, quiet);
    hip_set_msgf(state, quiet);
    hip_set_debugf(state, quiet);
  }
  return state;
}

}  // namespace

JMP3Decoder::JMP3Decoder() : state(newState()) {
  // The destructor does not run after this throw, but there is no state to release.
  if (state == nullptr) throw new JTextError("null pointer", __FILE__, __LINE__);
}

JMP3Decoder::~JMP3Decoder() {
  if (state != nullptr) hip_decode_exit(state);
}

int32_t JMP3Decoder::decode(const uint8_t* input, int32_t length, int16_t* output) {
  // The state can be null here when a restart after a failed decode got no new one; each later
  // call then fails too.
  if (length < 0 || state == nullptr) return -1;
  int32_t frameRate = 0, frameVersion = 0, frameSampleRate = 0, frameChannels = 0;
  // Input that does not begin with a valid header leaves the previously reported parameters in
  // place.
  if (length >= 4 &&
      parseHeader(input, &frameRate, &frameVersion, &frameSampleRate, &frameChannels, nullptr, nullptr)) {
    bitsPerSecond = frameRate;
    mpegVersion = frameVersion;
    rate = frameSampleRate;
    channelCount = frameChannels;
  }
  short left[kMaxSamplesPerChannel], right[kMaxSamplesPerChannel];
  mp3data_struct data{};
  // The library's prototype takes a writable input; it only reads it.
  const int perChannel =
      hip_decode1_headers(state, const_cast<unsigned char*>(input), static_cast<size_t>(length), left, right, &data);
  if (perChannel < 0) {
    // The library keeps failing on the bytes it buffered: start again from the next input.
    hip_decode_exit(state);
    // A null result is not thrown here: the next call's check and the destructor both allow for
    // it.
    state = newState();
    return -1;
  }
  if (perChannel == 0) return 0;
  if (perChannel > kMaxSamplesPerChannel) return -1;
  // The channel count comes from the library, not from the header parsed above. A full stereo
  // frame of 1152 returns 2304 samples, which fill kOutputBytes exactly.
  if (data.stereo == 2) {
    for (int i = 0; i < perChannel; ++i) {
      output[2 * i] = left[i];
      output[2 * i + 1] = right[i];
    }
    return perChannel * 2;
  }
  for (int i = 0; i < perChannel; ++i) output[i] = left[i];
  return perChannel;
}

int32_t JMP3Decoder::samplesPerFrame() { return mpegVersion == 0 ? 0 : mpegVersion == 1 ? 1152 : 576; }

int32_t JMP3Decoder::frameBytes() {
  // Before the first valid header the rate is 0, and frameSize would divide by it.
  if (rate == 0) return 0;
  int32_t bytes = 0;
  frameSize(rate, bitsPerSecond, mpegVersion, nullptr, &bytes);
  return bytes;
}
