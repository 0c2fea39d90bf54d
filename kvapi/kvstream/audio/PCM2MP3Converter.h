// PCM2MP3Converter.h - an audio gateway that encodes a PCM stream into an MP3 stream.
//
// Each output chunk holds one MP3 frame at the constructed bit rate, with the time stamp of the
// first PCM sample that went into it (flag bit set) and consecutive frame numbers from 0. Input
// chunks of any length are gathered into whole encoder frames.
//
// Thread safety: listentoOne runs on the owner's thread and detaches the pump before it replaces
// the encoder; convert runs on the pump thread only.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/MikeGateway.h"

class JMP3Encoder;

class PCM2MP3Converter : public MikeGateway {
 public:
  // Throws JTextError* "unsupported MP3 bitrate(<bitrate>)" for a bit rate outside the silent
  // frame table, and what JStream::init throws. Chunks hold twice that table's frame + 1 bytes.
  PCM2MP3Converter(int32_t bitrate, int32_t queue, bool heapOnly, int priority);
  ~PCM2MP3Converter() override;

  // Detaches, drops the encoder, then with `stream` sets up for it and attaches. Throws
  // JTextError* "invalid stream" for a source that is not 16-bit PCM audio, "buffer overflow"
  // when an MP3 frame does not fit the output chunk, and the encoder's set-up errors; the
  // converter stays detached then.
  void listentoOne(JStream* stream) override;
  void convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) override;

 private:
  void release();
  // Encodes one frame of PCM into `output`; true when an MP3 frame was written.
  bool encodeFrame(const uint8_t* pcm, uint8_t* output);

  int32_t bitrate;
  JMP3Encoder* encoder = nullptr;
  int32_t frameBytes = 0;  // PCM bytes per encoder frame
  double bytesPerMicrosecond = 0;
  int64_t frameDuration = 0;
  uint8_t* staging = nullptr;
  int32_t stagingMissing = 0;  // bytes still missing in the staging buffer; frameBytes when empty
  const uint8_t* readPosition = nullptr;
  int32_t bytesLeft = 0;
  uint64_t inputTime = 0;
  uint32_t inputCounter = 0;
  bool nextInputTime = true;
  uint64_t outputTime = 0;
  uint32_t outputCounter = 0;
};
