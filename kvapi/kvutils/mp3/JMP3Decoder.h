// JMP3Decoder.h - MPEG audio frames to 16-bit PCM, one frame per call.
//
// Built on the LAME library's decoder. The JMP3 operations report the parameters of the last
// valid frame header seen at the start of an input (all 0 before the first).
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/mp3/JMP3.h"

struct hip_global_struct;

class JMP3Decoder : public JMP3 {
 public:
  static constexpr int32_t kOutputBytes = 4608;  // one frame of 1152 stereo samples

  // Throws JTextError* "null pointer" when the library gives no decoder state.
  JMP3Decoder();
  virtual ~JMP3Decoder();
  JMP3Decoder(const JMP3Decoder&) = delete;
  JMP3Decoder& operator=(const JMP3Decoder&) = delete;

  // Decodes from `input` (`length` bytes, normally one whole frame) into `output` as interleaved
  // 16-bit samples. Returns the samples written (all channels counted), 0 when the decoder needs
  // more input, -1 when the input does not decode (the caller skips it; the decoder drops what it
  // had buffered, so that the next frames decode again).
  // REQUIRES: `output` holds kOutputBytes bytes.
  int32_t decode(const uint8_t* input, int32_t length, int16_t* output);

  int32_t samplesPerFrame() override;
  int32_t frameBytes() override;
  int32_t sampleRate() override { return rate; }
  int32_t channels() override { return channelCount; }
  int32_t bitrate() override { return bitsPerSecond; }
  int32_t version() override { return mpegVersion; }

 private:
  hip_global_struct* state;
  int32_t rate = 0;
  int32_t channelCount = 0;
  int32_t bitsPerSecond = 0;
  int32_t mpegVersion = 0;
};
