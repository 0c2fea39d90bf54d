// YCbCrToRgb.h - YCbCr 4:2:2 (packed or planar) to 24-bit and 32-bit RGB in studio-range fixed point.
//
// Packed input: four bytes per pair of pixels, Y of the even pixel, Cb, Y of the odd pixel, Cr.
// Planar input: a Y plane of one byte per pixel, Cb and Cr planes of one byte per pair sharing one
// pitch, every picture row with its own chroma row. Rgb32 output is blue, green, red, 0 in memory,
// Rgb24 blue, green, red; the RedFirst forms store red, green, blue (then 0 for 32-bit). The
// fourth byte of 32-bit output is always 0.
//
// Colour equations (all in 16-bit lanes, high products rounded down): L = ((max(Y - 16, 0) x 256)
// x 9539) >> 16; with c' = (C - 128) x 128, Rv = (cr' x 26149) >> 16, Gv = (cr' x 13320) >> 16,
// Gu = (cb' x 6419) >> 16, Bu = 2 x ((cb' x 16525) >> 16); R = (L + Rv + 16) >> 5,
// G = (L - (Gv + Gu) + 16) >> 5, B = (L + Bu + 16) >> 5, each clamped to 0..255. Chroma is
// repeated for both pixels of a pair.
//
// Each row converts exactly its pixels: nothing past a row's last pixel is written. The packed
// kernels convert rows startRow to endRow - 1 of the source into consecutive destination rows,
// endColumn - startColumn pixels each, starting at source column startColumn.
// REQUIRES: rows >= 1 (endRow > startRow); an even startColumn; source rows readable for the
// pixels converted; destination rows with room for them. Nothing is checked; no alignment needed.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxYCbCrToRgb32RedFirst(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                             uint32_t endColumn, uint32_t startRow, uint32_t endRow);
void mmxYCbCrToRgb32(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                     uint32_t endColumn, uint32_t startRow, uint32_t endRow);
void mmxYCbCrToRgb24RedFirst(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                             uint32_t endColumn, uint32_t startRow, uint32_t endRow);
void mmxYCbCrToRgb24(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t startColumn,
                     uint32_t endColumn, uint32_t startRow, uint32_t endRow);

void mmxYCbCrPlanarToRgb32RedFirst(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                                   int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxYCbCrPlanarToRgb32(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                           int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxYCbCrPlanarToRgb24RedFirst(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                                   int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxYCbCrPlanarToRgb24(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t yPitch,
                           int32_t chromaPitch, int32_t dstPitch, uint32_t width, uint32_t rows);

// Output pixel layouts, in memory order.
enum class RgbLayout { kBgr0, kRgb0, kBgr, kRgb };

// A YCbCr 4:2:2 source: packed (y is the packed picture, yPitch its pitch) or planar.
struct YCbCrSource {
  const uint8_t* y;
  const uint8_t* cb;
  const uint8_t* cr;
  int32_t yPitch;
  int32_t chromaPitch;
  bool packed;
};

// The form behind the kernels: `width` pixels of every one of `rows` rows, exactly.
void convertYCbCrToRgb(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                       RgbLayout layout);
// The reference.
void convertYCbCrToRgb_scalar(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                              RgbLayout layout);
