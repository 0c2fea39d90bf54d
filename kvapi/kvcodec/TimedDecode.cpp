// TimedDecode.cpp - frames handed over by the caller: timed decoding, parsing and encoding.
#include "kvapi/kvcodec/SingleFrameDecoder.h"
#include "kvapi/kvutils/jtime/JTime.h"

// Hands a caller's frame to the decoder by first storing the frame, buffer type, output buffer and
// line pitch in members, then starting decodeFrame, parseFrame or packFrame, which receive at most
// the length as an argument. Those members belong to the instance, so overlapping calls on one
// object would overwrite each other's buffers. Only the decoding path measures time and updates
// the running totals; decodeTimed joins it with a length of 0.
void SingleFrameDecoder::decodeTimed(uint32_t* frame, uint32_t frameBufferType, uint8_t* outputBuffer,
                                     int32_t linePitch) {
  decodeTimedWithLength(frame, 0, frameBufferType, outputBuffer, linePitch);
}

void SingleFrameDecoder::decodeTimedWithLength(uint32_t* frame, int32_t lengthWords, uint32_t frameBufferType,
                                               uint8_t* outputBuffer, int32_t linePitch) {
  const uint64_t t0 = JTime::preciseNow().value;
  currentFrame = frame;
  m_frameBufferType = frameBufferType;
  m_outputBuffer = outputBuffer;
  m_linePitch = linePitch;
  decodeFrame(lengthWords);
  const uint32_t elapsed = static_cast<uint32_t>(JTime::preciseNow().value - t0);
  // The sum is tested in 64 bits because the 32-bit total would wrap. Total and count restart
  // together to keep the average consistent: 4294967000 + 500 exceeds 4294967295, so this frame
  // leaves a total of 500 and a count of 1.
  if (static_cast<uint64_t>(m_decodingTotal) + elapsed > 0xFFFFFFFFu) {
    m_decodingTotal = 0;
    m_decodedCount = 0;
  }
  m_decodingTotal += elapsed;
  m_decodedCount += 1;
  const uint64_t now = JTime::now().value;
  const uint32_t* mask = getTraceMask();
  if (mask != nullptr && (*mask & 0x200) != 0 && now - m_lastLogTime >= 5000000) {
    trace("Decoding time: %u us, average decoding time: %u us (over %d frames)", elapsed,
          m_decodingTotal / static_cast<uint32_t>(m_decodedCount), m_decodedCount);
    m_lastLogTime = now;
  }
}

void SingleFrameDecoder::parseOnly(uint32_t* frame, int32_t lengthWords, uint32_t frameBufferType,
                                   uint8_t* outputBuffer, int32_t linePitch) {
  currentFrame = frame;
  m_frameBufferType = frameBufferType;
  m_outputBuffer = outputBuffer;
  m_linePitch = linePitch;
  parseFrame(lengthWords);
}

int32_t SingleFrameDecoder::encodeInto(uint32_t* frame, uint32_t frameBufferType, uint8_t* outputBuffer,
                                       int32_t linePitch) {
  currentFrame = frame;
  m_frameBufferType = frameBufferType;
  m_outputBuffer = outputBuffer;
  m_linePitch = linePitch;
  return packFrame();
}
