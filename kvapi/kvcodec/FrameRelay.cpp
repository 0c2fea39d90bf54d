// FrameRelay.cpp - copying a frame with the blocks a reduced display does not need emptied.
#include "kvapi/kvcodec/ScaleSkipList.h"
#include "kvapi/kvcodec/SingleFrameDecoder.h"

namespace {

// Table 1: less chroma detail than the scale needs at scales 1 to 4.
constexpr int32_t kNone[] = {-1};
constexpr int32_t kReduced1[] = {14, 16, 22, 24, 26, 28, 30, -1};
constexpr int32_t kReduced2[] = {0, 1, 2, 4, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 41, -1};
constexpr int32_t kReduced3[] = {0,  1,  2,  3,  4,  5,  6,  8,  10, 11, 12, 13, 14,
                                 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 41, -1};
constexpr int32_t kReduced4[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                 18, 20, 22, 23, 24, 25, 26, 28, 30, 32, 34, 36, 38, 39, 40, 41, -1};
constexpr int32_t kReduced5[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                 20, 21, 22, 23, 24, 25, 26, 28, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, -1};

// Scans up to the -1 that ends each list, so a list without it would be read past its end. kNone
// starts with -1 and so lists nothing.
bool listed(const int32_t* list, int32_t block) {
  for (; *list != -1; ++list)
    if (*list == block) return true;
  return false;
}

// Decides whether relayFrame drops a block's data. A scale outside 0 to kMaxScale drops nothing,
// and that test must stay ahead of the kReduced lookup, which indexes by scale. At scale 1, table
// 1 drops block 14 but keeps 15; table 0 drops both, since it adds blocks 2 to 29 to the scale's
// own list.
bool replaced(int32_t scale, int32_t table, int32_t block) {
  if (scale < 0 || scale > kMaxScale) return false;
  if (table == 2) return listed(blocksNotNeeded(scale), block);
  if (table == 0) return listed(blocksNotNeeded(scale), block) || (block >= 2 && block <= 29);
  if (table != 1) return false;
  static constexpr const int32_t* kReduced[kMaxScale + 1] = {kNone,     kReduced1, kReduced2,
                                                             kReduced3, kReduced4, kReduced5};
  return listed(kReduced[scale], block);
}

}  // namespace

int32_t SingleFrameDecoder::relayFrame(int32_t scale, int32_t table, uint32_t* out, const uint32_t* in,
                                       int32_t length) {
  if (length < 1 || in[0] != kFrameSeparator) return 0;
  if (length < kFrameHeaderWords) {
    for (int32_t i = 0; i < length; ++i) out[i] = in[i];
    return length;
  }
  for (int32_t i = 0; i < kFrameHeaderWords; ++i) out[i] = in[i];
  int32_t i = kFrameHeaderWords, o = kFrameHeaderWords;
  for (int32_t block = 0; block < kFrameBlockCount; ++block) {
    // Input that ends between blocks ends the output there too, with no filler for the remaining
    // blocks.
    if (i >= length) return o;
    if (in[i] == kFrameEndOfStream) {
      out[o++] = in[i];
      return o;
    }
    if (replaced(scale, table, block)) {
      // One descriptor word takes the place of the block's words, so the blocks after it keep
      // their position in the frame.
      out[o++] = kEmptyBlockDescriptor;
      while (i < length && in[i] != kFrameSeparator) ++i;
    } else {
      while (i < length && in[i] != kFrameSeparator) out[o++] = in[i++];
    }
    while (i < length && in[i] == kFrameSeparator) ++i;
    // A run of separators shrinks to this one, and a last block that came without any still gets
    // it, so the output can be longer than the input.
    out[o++] = kFrameSeparator;
  }
  return o;
}
