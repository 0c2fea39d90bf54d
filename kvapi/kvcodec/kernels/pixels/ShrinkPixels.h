// ShrinkPixels.h - shrink a picture of 32-bit pixels by dropping pixels and rows (nearest neighbour
// with 32-bit fixed-point steps).
//
// With stepX = floor(dstW * 2^32 / srcW), destination pixel j holds the last source pixel i with
// floor(i * stepX / 2^32) = j; with stepY = floor(dstH * 2^32 / srcH), destination row m takes
// source row ceil(m * 2^32 / stepY). Skipped source rows are never read. shrinkPixels32 writes
// 32-bit pixels, shrinkPixels32To24 the first three bytes of each source pixel at byte 3j of its
// row and nothing after the last pixel of a row. Pitches count 4-byte units.
// Sizes that do not shrink (dstW >= srcW or dstH >= srcH) or are 0 have no step the fixed-point
// form can hold: the call then writes nothing.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

namespace kvkernels {

void shrinkPixels32(const uint8_t* src, uint32_t srcPitch, uint32_t srcW, uint32_t srcH, uint8_t* dst,
                    uint32_t dstPitch, uint32_t dstW, uint32_t dstH);
void shrinkPixels32To24(const uint8_t* src, uint32_t srcPitch, uint32_t srcW, uint32_t srcH, uint8_t* dst,
                        uint32_t dstPitch, uint32_t dstW, uint32_t dstH);

}  // namespace kvkernels
