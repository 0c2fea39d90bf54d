// downscale121.h - halving a byte picture with the separable 1-2-1 filter.
//
// Both write (W + 1) / 2 columns and (H + 1) / 2 rows. The inner samples get the 1-2-1 by 1-2-1
// filter with weight 16 and no rounding term, the first column the vertical filter alone, the
// first (and, for odd H, the last) row the horizontal filter alone; with odd W the last column
// copies the last sample of its even source row. The interlaced form reads every odd source row
// through the median of it and its two even neighbours, and always makes its last output row from
// the last even source row.
//
// REQUIRES: W >= 2 and H >= 2 (H >= 3 for the interlaced form). Each call allocates one line
// buffer and frees it before returning.
//
// Thread safety: plain functions; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void downscale121(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                  uint32_t height);
void downscale121Interlaced(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t height);
