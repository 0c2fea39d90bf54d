// FrameBlockSearch.cpp - separator search between blocks.
#include "kvapi/kvcodec/FrameBlockSearch.h"

#include "kvapi/kvcodec/FrameFormat.h"

int32_t findNextBlock(const uint32_t* frame, int32_t length, int32_t start) {
  int32_t s = start;
  for (; s < length - 2; ++s) {
    if (frame[s] != kFrameSeparator) continue;
    const uint32_t kind = blockKind(frame[s + 1]);
    if (isBlockKind(kind)) return s + 1;
    if (kind == kBlockEndMark) return -1;
  }
  if (s == length - 2 && frame[s] == kFrameSeparator && frame[s + 1] == kEmptyBlockDescriptor) return s + 1;
  return -1;
}
