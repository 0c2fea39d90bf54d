// ScaleSkipList.h - the blocks of a frame that a reconstruction at a reduced scale does not need.
//
// Scale s halves the output s times; the coarser the output, the more detail subbands drop out.
// Scale 5 needs only the three LL blocks 27, 29 and 31.
//
// Thread safety: constant tables.
#pragma once

#include <cstdint>

inline constexpr int kMaxScale = 5;

// Block numbers in ascending order, ended by -1. REQUIRES: 0 <= scale <= kMaxScale.
const int32_t* blocksNotNeeded(int scale);
