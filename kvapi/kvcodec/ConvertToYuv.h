// ConvertToYuv.h - one field of 32-bit colour pixels into signed 8-bit luma and half-width chroma.
//
// Studio-range BT.601 in double precision, every value centred on zero and truncated towards zero:
//   Y  = ((129.057 G + 25.064 B) + 65.738 R) / 256 - 112         (-112 .. 107)
//   Cb = (112.439 B - (74.494 G + 37.945 R)) / 256                (-111 .. 111)
//   Cr = ((112.439 R - 94.154 G) - 18.285 B) / 256                (-111 .. 111)
// Chroma comes from the even pixels only. Source row r lands on line 2 r below each plane's first
// output line, which lies 10 lines below and 4 bytes right of the plane's start address; luma pixel
// x at column x, chroma of pixel 2k at column k. Plane pitches count bytes, the source pitch pixels.
// A width or height of 0 or less writes nothing.
// REQUIRES: the planes hold lines 10 .. 10 + 2 (height - 1) and columns 4 .. 4 + width - 1.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

// Red in the lowest byte of each source pixel, green in the second, blue in the third.
void convertRgbxToYuv(int8_t* luma, int lumaPitch, int8_t* cb, int cbPitch, int8_t* cr, int crPitch, int width,
                      int height, const uint32_t* source, int sourcePitch);

// Blue in the lowest byte of each source pixel, green in the second, red in the third.
void convertBgrxToYuv(int8_t* luma, int lumaPitch, int8_t* cb, int cbPitch, int8_t* cr, int crPitch, int width,
                      int height, const uint32_t* source, int sourcePitch);
