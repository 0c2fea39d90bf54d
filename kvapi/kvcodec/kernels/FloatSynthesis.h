// FloatSynthesis.h - the floating-point decoder's kernels: coefficients to floats, one inverse 9/7
// level along rows or columns, and float planes to frame-buffer pixels.
//
// Float planes hold one component each (the coefficient / 16, i.e. the 8-bit sample - 128); pitches
// count floats, output pitches pixels (2 bytes for FRAMEBUF_565 and FRAMEBUF_YUY2, 4 for
// FRAMEBUF_RGB and FRAMEBUF_BGR). A line of n samples to synthesise holds its low half in its first
// ceil(n/2) places and its high half after it; afterwards the n places hold the output in order.
// Pixels 2j and 2j + 1 share chroma sample j. A width or height of 0 or below writes nothing.
//
// Lines shorter than 5 samples mirror repeatedly about their ends; a line of one sample is left as
// it is (it has no high half).
//
// Thread safety: reentrant; each synthesis call uses a scratch line of its own.
#pragma once

#include <cstdint>

// Each float is the coefficient * 0.0625, exactly.
void coefficientsToFloat(const int16_t* src, float* dst, int32_t width, int32_t height, int32_t srcPitch,
                         int32_t dstPitch);

// Synthesises `rows` rows of n samples in place.
void floatSynthesisRows(float* plane, int32_t n, int32_t rows, int32_t pitch);

// Synthesises `columns` columns of n samples in place.
void floatSynthesisColumns(float* plane, int32_t columns, int32_t n, int32_t pitch);

// BT.601 studio-range conversion, each channel truncated towards zero and clamped to 0..255.
void floatToRGB565(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                   int32_t outPitch, int32_t width, int32_t height);
void floatToRGB(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                int32_t outPitch, int32_t width, int32_t height);
void floatToBGR(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                int32_t outPitch, int32_t width, int32_t height);

// YUY2 words: byte 0 trunc(Y) + 128, byte 1 trunc(Cb) + 128 (even pixels) or trunc(Cr) + 128 (odd),
// each clamped to 0..255; no matrix.
void floatToYUY2(const float* y, const float* cb, const float* cr, void* out, int32_t lumaPitch, int32_t chromaPitch,
                 int32_t outPitch, int32_t width, int32_t height);
