// MP32PCMConverter.h - an audio gateway that decodes an MP3 stream into a PCM stream.
//
// Each output chunk holds samples-per-chunk sample frames of 16-bit PCM with the source's rate
// and channels (one MP3 frame's worth when constructed with 0). Output chunks carry the time of
// their first sample and consecutive frame numbers from 0. A frame that does not decode is
// skipped; the output time then moves on by one frame duration.
//
// Thread safety: listentoOne runs on the owner's thread and detaches the pump before it replaces
// the decoder; convert runs on the pump thread only.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/MikeGateway.h"

class JMP3Decoder;

class MP32PCMConverter : public MikeGateway {
 public:
  // Output chunks for `samplesPerChunk` stereo 16-bit sample frames (1152 when 0), `queue`
  // chunks for readers. Throws JTextError* "null pointer" when no decoder can be made, and
  // what JStream::init throws.
  MP32PCMConverter(int32_t samplesPerChunk, int32_t queue, bool heapOnly, int priority);
  ~MP32PCMConverter() override;

  // Detaches, drops the decoder, then with `stream` sets up for it: PCM output descriptor, new
  // decoder, then attach. Throws JTextError* "invalid stream" for a source that is not MP3
  // audio (the converter stays detached) and "buffer overflow" when the chunks it asks for do
  // not fit the output.
  void listentoOne(JStream* stream) override;
  void convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) override;

 private:
  void release();
  // Decodes the input frame to `target`; the bytes written, 0 when it did not decode.
  int32_t decodeFrame(const uint8_t* input, uint8_t* target);

  int32_t chunkSetting;     // as constructed: 0 = one MP3 frame per chunk
  int32_t samplesPerChunk;  // in force for the attached source
  int32_t outputCapacity;   // payload bytes of an output chunk
  JMP3Decoder* decoder = nullptr;
  int32_t samplesPerFrame = 0;
  int32_t frameBytes = 0;
  double bytesPerMicrosecond = 0;
  int64_t frameDuration = 0;
  int32_t blockAlign = 0;
  uint8_t* staging = nullptr;  // one decoded frame, kept when it spans output chunks
  int32_t stagingUnread = 0;
  int32_t stagingOffset = 0;
  uint8_t* writePosition = nullptr;
  int32_t spaceLeft = 0;
  uint64_t outputTime = 0;
  uint32_t outputCounter = 0;
};
