// ScaleSkipList.cpp - the blocks not needed at each scale.
#include "kvapi/kvcodec/ScaleSkipList.h"

namespace {

// Tables of block numbers to leave out, one per output scale, each holding every number of the one
// before it; scale 0 drops nothing, so its list is the terminator alone.
constexpr int32_t kScale0[] = {-1};
constexpr int32_t kScale1[] = {26, 28, 30, -1};
constexpr int32_t kScale2[] = {0, 1, 14, 16, 18, 20, 22, 24, 26, 28, 30, 41, -1};
constexpr int32_t kScale3[] = {0, 1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 41, -1};
constexpr int32_t kScale4[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16,
                               18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 39, 40, 41, -1};
constexpr int32_t kScale5[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                               20, 21, 22, 23, 24, 25, 26, 28, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, -1};

// The scale is the index, so the order here must follow the scale numbers.
constexpr const int32_t* kLists[kMaxScale + 1] = {kScale0, kScale1, kScale2, kScale3, kScale4, kScale5};

}  // namespace

const int32_t* blocksNotNeeded(int scale) { return kLists[scale]; }
