// Rgb16YCbCr.h - 16-bit RGB (5-5-5 and 5-6-5) to and from planar YCbCr 4:2:2 in fixed point.
//
// 16-bit pixels are little-endian words: 5-5-5 has blue in bits 0-4, green in 5-9, red in 10-14
// (bit 15 ignored on input, written as 0); 5-6-5 has blue in 0-4, green in 5-10, red in 11-15. The
// RedFirst forms exchange red and blue. Planar YCbCr: a Y plane of one byte per pixel, Cb and Cr
// planes of one byte per pair sharing one pitch.
//
// With hp(v, c) = (v x c) >> 16 unsigned and components widened by shifting left (8f for 5 bits,
// 4f for green's 6 bits of 5-6-5): Y = hp(B, 6416) + hp(G, 33038) + hp(R, 16828) + 16;
// Cb = hp(B, 28784) - hp(G, 19060) - hp(R, 9713) + 128 from the odd pixel of each pair;
// Cr = hp(R, 28784) - hp(G, 24103) - hp(B, 4680) + 128 from the even pixel; clamped to 0..255.
// Back: Yc = Y + hp(Y, 10747) - 18, Gu = hp(Cb, 25690) - 50, Bu = 2 Cb + hp(Cb, 1114) - 258,
// Rv = Cr + hp(Cr, 39059) - 204, Gv = hp(Cr, 53280) - 104; R = Yc + Rv, G = Yc - (Gu + Gv),
// B = Yc + Bu in saturating 16-bit arithmetic, clamped to 0..255 and packed without rounding.
//
// Rows go in steps of 4 pixels (to planes) or 8 pixels (to 16-bit RGB): each row is read and
// written for its width rounded up to a whole step, at least one step.
// REQUIRES: rows >= 1, positive pitches, room for whole steps. Nothing is checked.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxRgb555ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                            int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb555RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                    int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb565ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                            int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb565RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                    int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxYCbCrPlanarToRgb555(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                            int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxYCbCrPlanarToRgb555RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                    const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                    uint32_t rows);
void mmxYCbCrPlanarToRgb565(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                            int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxYCbCrPlanarToRgb565RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                    const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                    uint32_t rows);

// 16-bit layouts: field widths and which colour sits in the low bits.
enum class Rgb16Layout { k555, k555RedFirst, k565, k565RedFirst };

// The forms behind the kernels: `pairs` pixel pairs of every row, exactly.
void convertRgb16ToYCbCr(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                         int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout);
void convertYCbCrToRgb16(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                         int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout);
// The references.
void convertRgb16ToYCbCr_scalar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout);
void convertYCbCrToRgb16_scalar(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout);
