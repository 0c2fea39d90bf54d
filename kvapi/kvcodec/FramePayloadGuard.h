// FramePayloadGuard.h - encodes a picture into a chunk's payload without ever writing past it.
//
// The codec packs into a scratch frame of its own, sized for the largest frame the codec's
// subbands can produce. When the packed frame does not fit the payload, the picture is packed
// again with every bin width doubled (each multiplier following as 262144 / bin width), up to
// kMaxAttempts packings; then the quantiser pairs the first packing left are put back, so later
// frames start where the caller's settings (or the codec's rate controller) had them. A fitting
// frame is copied into the payload with its final separator. The frame is kept at least three
// words shorter than the payload: its separator and the two end words a reader writes at the end
// of a buffer handed over without a length stay inside the payload and after the frame.
//
// A rate controller in the codec sees every packing, retries included. A codec that packs its
// planes as they are (flag 0x200) cannot become coarser, so an oversized frame stays oversized.
//
// Thread safety: none; the guard and its codec are used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kvcodec/FrameFormat.h"

class SingleFrameDecoder;

class FramePayloadGuard {
 public:
  static constexpr int kMaxAttempts = 8;
  // The payload of a 131,072-byte chunk after its 32-byte header.
  static constexpr int32_t kChunkPayloadWords = kDefaultFrameWords + 1;

  // `codec` must outlive the guard and already have its coefficient planes attached.
  explicit FramePayloadGuard(SingleFrameDecoder& codec, int32_t payloadWords = kChunkPayloadWords);

  // Analyses the picture (the codec's frame-buffer type, line pitch) and writes the frame with
  // word 1 = `frameType` into `payload` (payloadWords words). Returns the frame's length in words
  // without its final separator, or 0 when no packing fitted; then the payload is untouched.
  int32_t encode(uint32_t* payload, uint32_t frameType, uint32_t frameBufferType, uint8_t* picture, int32_t linePitch);

  // Packings the last encode ran (1 when the first fitted).
  int attempts() const { return m_attempts; }

 private:
  SingleFrameDecoder& m_codec;
  int32_t m_payloadWords;
  std::vector<uint32_t> m_scratch;
  int m_attempts = 0;
};
