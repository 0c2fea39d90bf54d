// FrameFormat.h - words, frame types and block kinds of a compressed video frame.
//
// A frame is an array of little-endian 32-bit words: a five-word header (0xFFFFFFFF, the frame
// type, three reserved words) and 42 blocks, each a descriptor word (kind in bits 31..24, signed
// 16-bit bin width in bits 23..8, first 8 coded bits in 7..0), the coded data padded with 1-bits
// to a word end, and one or more 0xFFFFFFFF separators. A frame handed over without a length is
// read as kDefaultFrameWords long.
//
// Thread safety: constants and pure functions only.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFrameSeparator = 0xFFFFFFFFu;
inline constexpr int kFrameHeaderWords = 5;
inline constexpr int kFrameBlockCount = 42;
// One word less than a 131,072-byte chunk holds after its 32-byte header.
inline constexpr int kDefaultFrameWords = 0x7FF7;

// Frame types (word 1), compared as whole words.
inline constexpr uint32_t kFrameFirstField = 0x40000000u;
inline constexpr uint32_t kFrameSecondField = 0x41000000u;
inline constexpr uint32_t kFrameThirdKind = 0x42000000u;
inline constexpr uint32_t kFrameEndOfStream = 0xC0000000u;

// Block kinds (descriptor top byte).
inline constexpr uint32_t kBlockLowChroma = 0x81;
inline constexpr uint32_t kBlockLowLuma = 0x82;
inline constexpr uint32_t kBlockDetailChroma = 0x83;
inline constexpr uint32_t kBlockDetailLuma = 0x84;
inline constexpr uint32_t kBlockKeep = 0x85;     // accepted, not decoded: the subband keeps its values
inline constexpr uint32_t kBlockEmpty = 0x8F;    // no coded data: the subband is all zero
inline constexpr uint32_t kBlockEndMark = 0xC0;  // after a separator: the frame ends early
inline constexpr uint32_t kEmptyBlockDescriptor = 0x8F000000u;

inline constexpr uint32_t blockKind(uint32_t descriptor) { return descriptor >> 24; }

// Bits 23..8 read as a two's-complement 16-bit number.
inline constexpr int32_t blockBinWidth(uint32_t descriptor) {
  return static_cast<int16_t>(static_cast<uint16_t>(descriptor >> 8));
}

// The widest bin width the descriptor holds.
inline constexpr int32_t kMaxBinWidth = 32767;

inline constexpr uint32_t makeBlockDescriptor(uint32_t kind, int32_t binWidth) {
  return (kind << 24) | ((static_cast<uint32_t>(binWidth) & 0xFFFFu) << 8);
}

// True for 0x81 to 0x85 and 0x8F: the kinds a block may have.
inline constexpr bool isBlockKind(uint32_t kind) {
  return (kind >= kBlockLowChroma && kind <= kBlockKeep) || kind == kBlockEmpty;
}

// True for the frame types a reader accepts in word 1 (end of stream included).
inline constexpr bool isFrameType(uint32_t type) {
  return type == kFrameFirstField || type == kFrameSecondField || type == kFrameThirdKind || type == kFrameEndOfStream;
}
