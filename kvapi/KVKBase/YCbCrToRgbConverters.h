// YCbCrToRgbConverters.h - YCbCr bitmaps (packed 4:2:2, planar 4:2:2, 16-bit planar 4:2:0) into
// 16-, 24- and 32-bit RGB bitmaps.
//
// Each takes (source, destination) with the destination in the target format and the source's
// size. While useSimdKernels is set the fixed-point kernel converts the picture; otherwise a
// portable loop does, by formula D (studio range scaled by 256 in double: L = 298.082 Y', R = L
// + 408.583 Cr', G = L - 100.291 Cb' - 208.12 Cr', B = L + 516.411 Cb', truncated, >> 8, clamped),
// formula I (the same in 15-bit integers) or the 16-bit loops of Rgb16PortableLoops.h. The
// converters marked "repair" then recompute the last pixel of every row of an odd width by
// formula D. 16-bit sources hold unsigned samples (0..255).
//
// Thread safety: no state; bitmaps are used by one thread at a time.
#pragma once

#include "kvapi/KVKBase/Bitmap.h"

void compYCbCrToRgb24(const Bitmap& src, Bitmap& dst);           // 11 -> 2, repair
void compYCbCrToBgr24(const Bitmap& src, Bitmap& dst);           // 11 -> 3, repair
void compYCbCrToRgb(const Bitmap& src, Bitmap& dst);             // 11 -> 0; the loop leaves the spare byte
void compYCbCrToBgr(const Bitmap& src, Bitmap& dst);             // 11 -> 1, repair; the loop leaves the spare byte
void compYCbCr16_420ToBgr24(const Bitmap& src, Bitmap& dst);     // 15 -> 3
void compYCbCr16_420ToBgr(const Bitmap& src, Bitmap& dst);       // 15 -> 1, spare byte 0
void yCbCrToRgb24(const Bitmap& src, Bitmap& dst);               // 5 -> 2, loop by formula I
void yCbCrToRgb24Precise(const Bitmap& src, Bitmap& dst);        // 5 -> 2, loop by formula D
void compYCbCrToRgb555(const Bitmap& src, Bitmap& dst);          // 11 -> 23
void compYCbCrToRgb555RedFirst(const Bitmap& src, Bitmap& dst);  // 11 -> 24
