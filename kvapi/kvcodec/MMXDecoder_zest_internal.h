// MMXDecoder_zest_internal.h - the block numbers of each component's planes, shared by the
// decoder's plane set, its reconstruction and its post filter.
//
// Thread safety: constant tables.
#pragma once

struct ZestComponentBlocks {
  int level1;        // level-1 high band
  int detail[6][3];  // index = level 2..5: HL, LH, HH
  int ll;            // level-5 LL band
};

// Component 0 luma, 1 Cb, 2 Cr.
inline constexpr ZestComponentBlocks kZestBlocks[3] = {
    {30, {{}, {}, {0, 1, 41}, {34, 36, 32}, {40, 39, 38}, {35, 33, 37}}, 31},
    {28, {{}, {}, {20, 16, 24}, {8, 4, 12}, {7, 11, 3}, {19, 23, 15}}, 27},
    {26, {{}, {}, {18, 14, 22}, {6, 2, 10}, {9, 13, 5}, {21, 25, 17}}, 29}};
