// RgbToYCbCr.h - 24-bit and 32-bit RGB to YCbCr 4:2:2, planar or packed, in studio-range fixed point.
//
// Rgb32 sources are blue, green, red and an ignored byte in memory, Rgb24 blue, green, red; the
// RedFirst forms hold red, green, blue. Planar output: a Y plane of one byte per pixel, Cb and Cr
// planes of one byte per pair sharing one pitch. Packed output: Y0, Cb, Y1, Cr per pair.
//
// Fast set (7-bit coefficients, no rounding term): Y = ((33 R + 65 G + 13 B) >> 7) + 16 for each
// pixel, Cb = ((-19 R - 37 G + 56 B) >> 7) + 128 from the even pixel of a pair and
// Cr = ((56 R - 47 G - 9 B) >> 7) + 128 from the odd one. Precise set (14-bit coefficients), with
// t(v, c) = (4 v x c) >> 16 rounded down term by term: Y = t(B, 1604) + t(G, 8260) + t(R, 4207)
// + 16, Cr = t(R, 7196) + t(G, -6026) + t(B, -1170) + 128 from the even pixel and Cb = t(B, 7196)
// + t(G, -4768) + t(R, -2428) + 128 from the odd one. Every value is clamped to 0..255.
//
// A row takes (width + 1) / 2 pairs: with an odd width the last pair reads one pixel past the
// width and writes its Y. REQUIRES: width >= 1, rows >= 1, rows readable and writable for that.
// Nothing is checked; no alignment needed; pitches are signed byte distances.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

// Fast set, planes and packed.
void mmxRgb32ToYCbCrPlanar(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                           int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb24ToYCbCrPlanar(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                           int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb32RedFirstToYCbCrPlanar(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                   int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb24RedFirstToYCbCrPlanar(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                   int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb32ToYCbCr(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                     uint32_t rows);
void mmxRgb32RedFirstToYCbCr(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                             uint32_t rows);
void mmxRgb24ToYCbCr(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                     uint32_t rows);
void mmxRgb24RedFirstToYCbCr(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                             uint32_t rows);
// Precise set, planes and packed.
void mmxRgb32ToYCbCrPlanarPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                  int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb24ToYCbCrPlanarPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                  int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb32RedFirstToYCbCrPlanarPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                          int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb24RedFirstToYCbCrPlanarPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                          int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxRgb32ToYCbCrPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows);
void mmxRgb32RedFirstToYCbCrPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                                    uint32_t width, uint32_t rows);
void mmxRgb24ToYCbCrPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows);
void mmxRgb24RedFirstToYCbCrPrecise(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                                    uint32_t width, uint32_t rows);

// Source pixel layouts, in memory order (x: ignored byte).
enum class RgbSourceLayout { kBgrx, kRgbx, kBgr, kRgb };

// A YCbCr 4:2:2 destination: packed (y is the packed picture, yPitch its pitch) or planar.
struct YCbCrTarget {
  uint8_t* y;
  uint8_t* cb;
  uint8_t* cr;
  int32_t yPitch;
  int32_t chromaPitch;
  bool packed;
};

// The form behind the kernels: `pairs` pixel pairs of every one of `rows` rows.
void convertRgbToYCbCr(const uint8_t* src, int32_t srcPitch, const YCbCrTarget& dst, uint32_t pairs, uint32_t rows,
                       RgbSourceLayout layout, bool precise);
// The reference.
void convertRgbToYCbCr_scalar(const uint8_t* src, int32_t srcPitch, const YCbCrTarget& dst, uint32_t pairs,
                              uint32_t rows, RgbSourceLayout layout, bool precise);
