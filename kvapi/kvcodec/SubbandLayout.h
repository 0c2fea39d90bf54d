// SubbandLayout.h - the five-level decomposition of a field and the 42 subbands of a frame.
//
// A picture W x H gives a field of W x H/2 luma samples and two chroma planes of W1 x H/2. Each
// level halves the low-pass part, rounding the low half up: W0 = W, Wk = (W(k-1) + 1) / 2,
// wk = W(k-1) - Wk (k = 1..6); H0 = H / 2, Hk and hk likewise (k = 1..4). Block n of a frame holds
// the subband of row n of the block table, whose position and size are such level sizes.
//
// Thread safety: pure functions over constant tables.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/SubbandDescriptor.h"

struct LevelSizes {
  int32_t W[7];  // low-pass widths W0..W6
  int32_t w[7];  // high-pass widths w1..w6 (w[0] unused, 0)
  int32_t H[5];  // low-pass heights H0..H4
  int32_t h[5];  // high-pass heights h1..h4 (h[0] unused, 0)
};

// Level sizes for a picture `width` x `height` (the field is height / 2 lines).
LevelSizes computeLevelSizes(int32_t width, int32_t height);

// Fills the 42 descriptors in frame block order: plane, x, y, width, height and place; pitch and
// buffer stay empty.
void layoutSubbands(const LevelSizes& sizes, SubbandDescriptor (&subbands)[kFrameBlockCount]);

// The block kind that the packer writes for block `block` (0..41).
uint32_t packedBlockKind(int block);

// The plane of block `block` (1 Y, 2 Cb, 3 Cr) and its place.
int32_t blockPlane(int block);
int32_t blockPlace(int block);
