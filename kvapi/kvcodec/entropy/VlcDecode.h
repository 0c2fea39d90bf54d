// VlcDecode.h - block entropy decoders: one coded subband into a plane of 16-bit coefficients.
//
// Coded data is read as 32-bit words, each from its most significant bit down, starting at bit
// `startBit` (counted from the top) of the block's descriptor word. A symbol window is 32 bits
// long, so decoding reads at most the word after the one that holds the current bit.
//
//   vlcDecodeLowpass   kinds 0x81, 0x82 (vlcTable0)
//   vlcDecodeDetailA   kind 0x84 (vlcTable1l)
//   vlcDecodeDetailB   kind 0x83 (vlcTable1c)
//
// Each zeroes the width x height region of the plane (the row gap after each row is not
// touched), then decodes until an end marker (sixteen 1-bits at a symbol boundary, or the detail
// end symbol 253) or until the plane is full. A decoded level v becomes bits 5..20 of
// (2t + 1) x binwidth, t = v for v > 0 and v - 1 for v < 0. Corrupt data gives wrong
// coefficients, never a store outside the region; the decoders report no errors and do not know
// where the frame ends, so the caller bounds the data with 1-bits (FrameFormat.h).
//
// `consumed` receives row x width + column of the position where decoding stopped (width x height
// when the plane is full). The result is the address of the word before the one holding the next
// unread bit: after an end marker its first bit, after symbol 253 the bit after it, after a full
// plane the bit after the last symbol.
// REQUIRES: width, height >= 1; 0 <= startBit <= 31; rowGapBytes even and >= 0.
//
// vlcDecodeTogether decodes two blocks in one interleaved loop, with exactly the results of their
// own decoders; the two chains of table look-ups then overlap.
//
// Thread safety: reentrant; the code tables are read-only once built.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/entropy/VlcTables.h"

using VlcBlockDecoder = const uint32_t* (*)(const uint32_t* descriptor, int32_t startBit, int16_t* plane,
                                            int32_t* consumed, int32_t width, int32_t height, int32_t rowGapBytes,
                                            int32_t binwidth);

const uint32_t* vlcDecodeLowpass(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth);
const uint32_t* vlcDecodeDetailA(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth);
const uint32_t* vlcDecodeDetailB(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth);

// The decoder of blocks coded with `table`.
VlcBlockDecoder vlcBlockDecoderOf(VlcTableId table);

// A block for vlcDecodeTogether: the arguments of the decoder of `table`, and its results.
struct VlcBlockJob {
  VlcTableId table;
  const uint32_t* descriptor;
  int32_t startBit;
  int16_t* plane;
  int32_t width, height, rowGapBytes, binwidth;
  int32_t consumed;        // set by vlcDecodeTogether
  const uint32_t* result;  // set by vlcDecodeTogether
};

// Decodes both blocks as vlcBlockDecoderOf(job.table) would; sets their consumed and result.
// REQUIRES: as above for each; the two width x height regions do not overlap.
void vlcDecodeTogether(VlcBlockJob& first, VlcBlockJob& second);

// The coefficient of level v (v != 0) for a bin width in sixteenths of a step.
inline int16_t reconstructCoefficient(int32_t level, int32_t binwidth) {
  const int64_t t = level > 0 ? level : level - 1;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(((2 * t + 1) * binwidth) >> 5)));
}
