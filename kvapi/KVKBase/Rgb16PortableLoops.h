// Rgb16PortableLoops.h - the floating-point loops between 16-bit RGB and planar YCbCr 4:2:2.
//
// They take the arguments of the matching 16-bit RGB kernels (kernels/Rgb16YCbCr.h). To 16-bit
// RGB: L = 1.164 (Y - 16), R = L + 1.596 (Cr - 128), G = L - 0.813 (Cr - 128) - 0.392 (Cb - 128),
// B = L + 2.017 (Cb - 128), clamped to 0..255 and truncated, packed without rounding; pairs of
// pixels, (width + 1) / 2 per row. To planes: fields widened by shifting left, Y = 0.257 R +
// 0.504 G + 0.098 B + 16, Cb = 0.439 B - 0.291 G - 0.148 R + 128 from the odd pixel of a pair,
// Cr = 0.439 R - 0.368 G - 0.071 B + 128 from the even pixel, truncated and clamped; groups of 8
// pixels, so a row is read and written for its width rounded up to a multiple of 8.
// The names follow the word layout: Rgb555 has red in bits 10-14, its RedFirst form red in bits
// 0-4; Rgb565 red in bits 11-15.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void scalarYCbCrPlanarToRgb555(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height);
void scalarYCbCrPlanarToRgb555RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                       const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                       uint32_t height);
void scalarYCbCrPlanarToRgb565(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height);
void scalarYCbCrPlanarToRgb565RedFirst(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb,
                                       const uint8_t* cr, int32_t yPitch, int32_t chromaPitch, uint32_t width,
                                       uint32_t height);

void scalarRgb555ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height);
void scalarRgb555RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                       int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height);
void scalarRgb565ToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                               int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height);
void scalarRgb565RedFirstToYCbCrPlanar(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                       int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t height);
