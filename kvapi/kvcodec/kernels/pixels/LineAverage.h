// LineAverage.h - fill the lines between the lines of one field of an interlaced picture.
//
// For k = 0 to lines - 1, line 2k + 1 of the buffer becomes a per-byte blend of lines 2k and
// 2k + 2 (a buffer line is 4 x pitch bytes). Lines 2k are never written; line 2 x lines is read.
//   mmxLineAverage1: floor((a + b) / 2), exactly `width` bytes per line.
//   mmxLineAverage2, mmxLineAverage3: min(255, floor((a + b) / 2) + floor(|a - b| / 4)), weighted
//     towards the larger byte, over `width` rounded up to a multiple of 8 bytes per line.
//     mmxLineAverage3 writes the same bytes past the cache and prefetches the line below the lower
//     source line.
// REQUIRES: 2 x lines + 1 buffer lines; each line at least as long as the bytes written.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

namespace kvkernels {

void mmxLineAverage1(uint8_t* buffer, uint32_t width, uint32_t lines, uint32_t pitch);
void mmxLineAverage2(uint8_t* buffer, uint32_t width, uint32_t lines, uint32_t pitch);
void mmxLineAverage3(uint8_t* buffer, uint32_t width, uint32_t lines, uint32_t pitch);

}  // namespace kvkernels
