// FramePayloadGuard.cpp - packing into scratch, coarser retries, copy into the payload.
#include "kvapi/kvcodec/FramePayloadGuard.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kvcodec/EmptySubbandBlock.h"
#include "kvapi/kvcodec/SingleFrameDecoder.h"

namespace {

constexpr int32_t kMultiplierNumerator = 0x40000;
constexpr int32_t kReaderEndWords = 2;

// Words a packed frame can take at most: every coefficient as one 32-bit symbol, or a subband's
// fixed empty block, with its descriptor, its last partly filled word, the packer's scratch word
// and the separator.
size_t worstCaseWords(const SingleFrameDecoder& codec) {
  size_t words = kFrameHeaderWords + 1;
  for (const SubbandDescriptor& d : codec.subbands) {
    const size_t coded = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
    words += std::max(coded, static_cast<size_t>(emptySubbandBlock(d.place).count)) + 4;
  }
  return words;
}

void coarsen(QuantiserPair (&pairs)[kFrameBlockCount]) {
  for (QuantiserPair& p : pairs) {
    if (p.binWidth <= 0) continue;
    p.binWidth = std::min(p.binWidth * 2, kMaxBinWidth);
    p.multiplier = kMultiplierNumerator / p.binWidth;
  }
}

}  // namespace

FramePayloadGuard::FramePayloadGuard(SingleFrameDecoder& codec, int32_t payloadWords)
    : m_codec(codec), m_payloadWords(payloadWords), m_scratch(worstCaseWords(codec)) {}

int32_t FramePayloadGuard::encode(uint32_t* payload, uint32_t frameType, uint32_t frameBufferType, uint8_t* picture,
                                  int32_t linePitch) {
  QuantiserPair used[kFrameBlockCount];
  QuantiserPair next[kFrameBlockCount];
  std::memcpy(used, m_codec.quantiserPairs, sizeof used);
  int32_t length = 0;
  bool fits = false;
  for (m_attempts = 1; m_attempts <= kMaxAttempts; ++m_attempts) {
    length = m_codec.encodeInto(m_scratch.data(), frameBufferType, picture, linePitch);
    if (m_attempts == 1) std::memcpy(next, m_codec.quantiserPairs, sizeof next);
    if (length <= 0) break;  // the codec packs nothing
    fits = length + 1 + kReaderEndWords <= m_payloadWords;
    if (fits || m_attempts == kMaxAttempts) break;
    coarsen(used);
    std::memcpy(m_codec.quantiserPairs, used, sizeof used);
  }
  if (m_attempts > 1) std::memcpy(m_codec.quantiserPairs, next, sizeof next);
  if (!fits) return 0;
  m_scratch[1] = frameType;
  std::memcpy(payload, m_scratch.data(), static_cast<size_t>(length + 1) * sizeof(uint32_t));
  return length;
}
