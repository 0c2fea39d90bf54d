// FrameBlockBatch.h - coded blocks of a frame whose starts are known, decoded two at a time.
//
// The frame decoder adds each coded block (kinds 0x81..0x84) as it finds its start, and decodes
// the batch when it needs the end of the block added last. A batch pairs the blocks of similar
// coded length and decodes each pair with vlcDecodeTogether, so that the two decodes overlap for
// as long as possible. Every block gets exactly the plane, consumed count and result of its own
// decoder; since the regions of different subbands do not overlap, the order does not matter.
//
// Thread safety: one instance per frame decode.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/SubbandDescriptor.h"
#include "kvapi/kvcodec/entropy/VlcDecode.h"

// The code table of block kind 0x81..0x84.
inline VlcTableId blockCodeTable(uint32_t kind) {
  return kind == kBlockDetailLuma ? vlcTable1l : kind == kBlockDetailChroma ? vlcTable1c : vlcTable0;
}

class FrameBlockBatch {
 public:
  // Adds the block whose descriptor is `descriptor`, decoded into `subband` from bit 24 on,
  // `words` an estimate of its length in words.
  // REQUIRES: the descriptor's kind is 0x81..0x84; fewer than kFrameBlockCount blocks pending.
  void add(const uint32_t* descriptor, const SubbandDescriptor& subband, int32_t words);

  // Decodes the pending blocks; returns the result (VlcDecode.h) of the block added last, or null
  // when none was pending.
  const uint32_t* decode();

 private:
  VlcBlockJob m_jobs[kFrameBlockCount];
  int32_t m_words[kFrameBlockCount];
  int32_t m_count = 0;
};
