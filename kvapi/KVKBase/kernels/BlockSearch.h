// BlockSearch.h - whole-sample line searches and half-sample refinement of an 8x8 byte block.
//
// The score of a candidate is the SAD of SadBlock.h. A line search scores candidates first to
// end - 1 in order and keeps one only when its score is strictly below the best so far (the
// incoming `best` included), writing its column to *xOut and its row to *yOut; it returns the best
// after the search, so ties keep the earlier candidate and first >= end changes nothing. Vertical
// searches place candidate p at reference + p x stride + x; horizontal searches at reference +
// (p - first), reporting (p, y). searchVertical8x8Stepped, searchVertical8x8Running and
// searchHorizontal8x8Preloaded give exactly the results of their plain forms (the running form
// scores every candidate with its full SAD).
//
// Half samples: a twice-upsampled plane has its whole-sample values at even columns of even rows
// and a pitch of 2 x stride; from a whole-sample position P, the value k rows down and i right is
// at P + 4 k stride + 2 i. searchHalfSampleUpsampled8x8 scores the eight neighbours
// (-1,-1), (0,-1), (+1,-1), (-1,0), (+1,0), (-1,+1), (0,+1), (+1,+1) at P + 2 dy stride + dx
// against the centre's `best` and returns (dx + 1) << 30 | (dy + 1) << 28 | best SAD.
// searchHalfSample8x8 interpolates a 10-row, 16-byte-wide area whose (1, 1) sample matches the
// block's top-left: horizontal and vertical halves truncate, diagonals round; it scores the eight
// neighbours in the same order, starting from (-1, -1), and returns the best score.
//
// REQUIRES: searchHalfSampleUpsampled8x8's best < 2^28; pointers allow the reads described.
//
// Thread safety: plain functions without state; any thread.
#pragma once

#include <cstdint>

uint32_t searchVertical8x8(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t x, uint32_t first,
                           uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride);
uint32_t searchVertical8x8Stepped(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t x,
                                  uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride);
uint32_t searchVertical8x8Running(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t x,
                                  uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride);
uint32_t searchHorizontal8x8(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y, uint32_t first,
                             uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride);
uint32_t searchHorizontal8x8Preloaded(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y,
                                      uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride);
uint32_t searchHorizontal8x8TwoStrides(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y,
                                       uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut,
                                       int32_t referenceStride, int32_t blockStride);
uint32_t searchHorizontal8x8Rows0124(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y,
                                     uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride);

uint32_t sadBlock8x8Upsampled(const uint8_t* block, const uint8_t* upsampled, int32_t stride);
uint32_t searchHalfSampleUpsampled8x8(const uint8_t* block, const uint8_t* upsampled, int32_t stride, uint32_t best);
uint32_t searchHalfSample8x8(const uint8_t* area, const uint8_t* block, int32_t stride, int32_t* dxOut, int32_t* dyOut);
