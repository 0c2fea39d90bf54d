// ThresholdFilter.h - removing interlace combing in place from planar YCbCr 4:2:2 bytes.
//
// For a line b between a (above) and c (below) the comb measure is, per pixel, in 16-bit
// saturating arithmetic: m = floor((a - b)(c - b) / 4) - floor((a - c)^2 x 4 x T2^2 / 65536).
// Lines 2, 4, 6, ... are corrected: where S = m(line above) + 2 m(line) + m(line below) exceeds
// T1^2 (summed as sat(sat(2 m + m above) + m below); no term below on the last line of an even
// height), the pixel becomes (a + c + 1) / 2 of the pixels above and below it, and the Cb and Cr
// samples of the pair follow the decision of the pair's even pixel. Every measure is taken from
// the picture as it was before the call. Line 0, the odd lines and an even last line of an odd
// height stay as they are. Exactly the width is read and written; the SSE2 twin works on groups
// of 16 pixels and finishes each line on the reference.
//
// REQUIRES: height >= 3, T1 <= 181 and T2 <= 90 (the 16-bit lanes). Uses one scratch
// line of 16-bit measures from the process allocator.
//
// Thread safety: a plain function; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void sse2ThresholdFilter(uint8_t* y, int32_t yPitch, uint8_t* cb, uint8_t* cr, int32_t chromaPitch, int32_t width,
                         int32_t height, int32_t t1, int32_t t2);
