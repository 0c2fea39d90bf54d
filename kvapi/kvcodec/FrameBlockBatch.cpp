// FrameBlockBatch.cpp - pairing the pending blocks by length and decoding them.
#include "kvapi/kvcodec/FrameBlockBatch.h"

#include <algorithm>
#include <numeric>

// Queues coded blocks as decoding jobs and later runs them two at a time, longest first. add
// copies what a job needs from the descriptor and subband, and decode empties the queue, so the
// batch can be filled again.
void FrameBlockBatch::add(const uint32_t* descriptor, const SubbandDescriptor& subband, int32_t words) {
  m_jobs[m_count] = {blockCodeTable(blockKind(*descriptor)),
                     descriptor,
                     24,
                     subband.coefficients,
                     subband.width,
                     subband.height,
                     (subband.pitch - subband.width) * 2,
                     blockBinWidth(*descriptor),
                     0,
                     nullptr};
  m_words[m_count++] = words;
}

const uint32_t* FrameBlockBatch::decode() {
  if (m_count == 0) return nullptr;
  int32_t order[kFrameBlockCount];
  std::iota(order, order + m_count, 0);
  // Sorting indices leaves the jobs in the order added: lengths 10, 50, 12, 48 pair as 50 with 48
  // and 12 with 10.
  std::sort(order, order + m_count, [&](int32_t a, int32_t b) { return m_words[a] > m_words[b]; });
  int32_t i = 0;
  for (; i + 1 < m_count; i += 2) vlcDecodeTogether(m_jobs[order[i]], m_jobs[order[i + 1]]);
  if (i < m_count) {
    VlcBlockJob& j = m_jobs[order[i]];
    j.result = vlcBlockDecoderOf(j.table)(j.descriptor, j.startBit, j.plane, &j.consumed, j.width, j.height,
                                          j.rowGapBytes, j.binwidth);
  }
  // Taken by order of adding, not of decoding.
  const uint32_t* last = m_jobs[m_count - 1].result;
  m_count = 0;
  return last;
}
