// RgbToYCbCrConverters.h - RGB bitmaps (32-, 24-, 16-bit pixels or three planes) into YCbCr 4:2:2:
// packed (format 5), planar (11) or 16-bit planar (13).
//
// Each takes (source, destination) with the destination in the target format. While
// useSimdKernels is set the fixed-point kernels convert (Cb from the even pixel of a pair, Cr from
// the odd one); otherwise formula E runs in double: Y = (trunc(65.738 R + 129.057 G + 25.064 B)
// >> 8) + 16 per pixel, Cb = (trunc(112.439 B - 37.945 R - 74.494 G) >> 8) + 128 from the odd
// pixel, Cr = (trunc(112.439 R - 94.154 G - 18.285 B) >> 8) + 128 from the even pixel, clamped.
// The converters from formats 0 to 3 into format 11 convert the centred common area when the
// sizes differ; destination samples outside it keep their values.
//
// Thread safety: no state; bitmaps are used by one thread at a time.
#pragma once

#include "kvapi/KVKBase/Bitmap.h"

void rgbToCompYCbCr(const Bitmap& src, Bitmap& dst);        // 0 -> 11, centred
void bgrToCompYCbCr(const Bitmap& src, Bitmap& dst);        // 1 -> 11, centred
void rgb24ToCompYCbCr(const Bitmap& src, Bitmap& dst);      // 2 -> 11, centred
void bgr24ToCompYCbCr(const Bitmap& src, Bitmap& dst);      // 3 -> 11, centred
void rgbToYCbCr(const Bitmap& src, Bitmap& dst);            // 0 -> 5
void bgrToYCbCr(const Bitmap& src, Bitmap& dst);            // 1 -> 5
void rgb24ToYCbCr(const Bitmap& src, Bitmap& dst);          // 2 -> 5
void bgr24ToYCbCr(const Bitmap& src, Bitmap& dst);          // 3 -> 5
void planarRgbToCompYCbCr(const Bitmap& src, Bitmap& dst);  // 8 or 9 -> 11, formula E
void planarRgbToYCbCr(const Bitmap& src, Bitmap& dst);      // 8 or 9 -> 5, formula E
// 0 -> 13 by formula E: Y 0..255; chroma without the 128 (-112..111), or with it when
// chromaUnsigned is set.
void rgbToCompYCbCr16(const Bitmap& src, Bitmap& dst, uint8_t chromaUnsigned);
void rgb555ToCompYCbCr(const Bitmap& src, Bitmap& dst);          // 23 -> 11
void rgb555RedFirstToCompYCbCr(const Bitmap& src, Bitmap& dst);  // 24 -> 11
