// PixelRepack.h - pixel converters that move, widen, narrow or resample samples between bitmaps.
//
// Each takes (source, destination); the destination exists with the target format and, unless
// said otherwise, the source's size, and is neither created nor checked. Loops run over the
// source's size, pairs of pixels at a time for 4:2:2 data and pairs of rows for 4:2:0 data: an
// odd width or height reads and writes one pixel or row into the planes' margins. Converters with
// a kernel use it while useSimdKernels is set.
//
// lumaSigned / chromaSigned: the 16-bit side holds value - 128 (converting in subtracts 128,
// converting out adds 128). compYCbCrToYCbCr runs over the destination's size (no larger than
// the source); yCbCrToCompYCbCr converts the centred common area of differently sized bitmaps.
//
// Thread safety: no state; bitmaps are used by one thread at a time.
#pragma once

#include "kvapi/KVKBase/Bitmap.h"

void compYCbCrToYCbCr(const Bitmap& src, Bitmap& dst);  // 11 -> 5
void yCbCrToCompYCbCr(const Bitmap& src, Bitmap& dst);  // 5 -> 11, centred
// 5 -> 12: Y rows copied, chroma row r the truncated mean of rows 2r and 2r + 1.
void yCbCrToCompYCbCr_420(const Bitmap& src, Bitmap& dst);
// 12 -> 5: chroma row r serves rows 2r and 2r + 1.
void compYCbCr_420ToYCbCr(const Bitmap& src, Bitmap& dst);
void yCbCrToCompYCbCr16(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned);  // 5 -> 13
// 5 -> 15: chroma row r = (a + b - 2 offset) / 2, rounded towards zero.
void yCbCrToCompYCbCr16_420(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned);
// 13 -> 5: the low byte of each sample, plus 128 modulo 256 under its flag.
void compYCbCr16ToYCbCr(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned);
// 15 -> 5: sample plus 128 under its flag, clamped to 0..255.
void compYCbCr16_420ToYCbCr(const Bitmap& src, Bitmap& dst, uint8_t lumaSigned, uint8_t chromaSigned);
// 11 -> 15: Y widened; chroma row r from source chroma row 2r, no offset, no averaging.
void compYCbCrToCompYCbCr16_420(const Bitmap& src, Bitmap& dst);
// 15 -> 11: samples clamped to 0..255; chroma row r into rows 2r and 2r + 1.
void compYCbCr16_420ToCompYCbCr(const Bitmap& src, Bitmap& dst);

void bgr24ToRgb24(const Bitmap& src, Bitmap& dst);      // 3 -> 2
void rgb24ToBgr24(const Bitmap& src, Bitmap& dst);      // 2 -> 3
void bgr24ToPlanarRgb(const Bitmap& src, Bitmap& dst);  // 3 -> 9 or 8 (a fourth plane is not touched)
void planarRgbToBgr24(const Bitmap& src, Bitmap& dst);  // 9 -> 3
// 3 -> 23 or 2 -> 24: the top five bits of bytes 0, 1, 2 in bits 0-4, 5-9, 10-14.
void pack24To555(const Bitmap& src, Bitmap& dst);
// 2 or 3 -> the same layout: every byte v becomes floor(255 x (v / 255)^gamma).
void applyGamma24(const Bitmap& src, Bitmap& dst, float gamma);
