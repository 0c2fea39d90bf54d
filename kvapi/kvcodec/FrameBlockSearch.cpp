// FrameBlockSearch.cpp - separator search between blocks.
#include "kvapi/kvcodec/FrameBlockSearch.h"

#include "kvapi/kvcodec/FrameFormat.h"

namespace {

// 1 for a separator, else 0: combined with a bitwise or, so that no branch sits between words.
int isSeparator(uint32_t word) { return word == kFrameSeparator ? 1 : 0; }

// The first s' >= s below `end` with frame[s'] a separator, or `end`. Coded data holds few
// separators, so four words are tested at once.
int32_t nextSeparator(const uint32_t* frame, int32_t s, int32_t end) {
  for (; s + 4 <= end; s += 4) {
    const uint32_t* w = frame + s;
    if (isSeparator(w[0]) | isSeparator(w[1]) | isSeparator(w[2]) | isSeparator(w[3])) break;
  }
  while (s < end && frame[s] != kFrameSeparator) ++s;
  return s;
}

}  // namespace

int32_t findNextBlock(const uint32_t* frame, int32_t length, int32_t start) {
  int32_t s = start;
  for (; s < length - 2; ++s) {
    s = nextSeparator(frame, s, length - 2);
    if (s == length - 2) break;
    const uint32_t kind = blockKind(frame[s + 1]);
    if (isBlockKind(kind)) return s + 1;
    if (kind == kBlockEndMark) return -1;
  }
  if (s == length - 2 && frame[s] == kFrameSeparator && frame[s + 1] == kEmptyBlockDescriptor) return s + 1;
  return -1;
}
