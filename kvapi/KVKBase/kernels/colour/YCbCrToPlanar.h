// YCbCrToPlanar.h - packed YCbCr 4:2:2 split into Y, Cb and Cr planes and interleaved back.
//
// Packed: four bytes per pair of pixels, Y of the even pixel, Cb, Y of the odd pixel, Cr. Planar:
// a Y plane of one byte per pixel, Cb and Cr planes of one byte per pair, sharing one pitch; every
// picture row has its own chroma row. No value changes.
//
// mmxYCbCrToPlanar and mmxPlanarToYCbCr work in steps of 8 pixels: each row covers the width
// rounded up to a multiple of 8 (at least 8) on both sides. mmxYCbCrToPlanarBytewise takes the
// same arguments and writes the same planes as mmxYCbCrToPlanar. mmxPlanarToYCbCrStreaming takes
// the packed destination before the pitches and writes whole groups of 8 pixels, then, of the
// r pixels left (1 to 7), one pair, a second pair when r > 2 and a third when r > 4: exactly the
// width for even widths.
//
// REQUIRES: width >= 1, rows >= 1, rows with room for what is read and written as said above.
// Nothing is checked; no alignment is required; pitches are signed byte distances.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxYCbCrToPlanar(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                      int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxPlanarToYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                      uint8_t* packed, int32_t packedPitch, uint32_t width, uint32_t rows);
void mmxYCbCrToPlanarBytewise(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows);
void mmxPlanarToYCbCrStreaming(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* packed, int32_t yPitch,
                               int32_t chromaPitch, int32_t packedPitch, uint32_t width, uint32_t rows);

// The forms behind the kernels: `pairs` pixel pairs of every row, exactly.
void splitYCbCrPairs(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                     int32_t chromaPitch, uint32_t pairs, uint32_t rows);
void mergeYCbCrPairs(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                     uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows);

// The references.
void splitYCbCrPairs_scalar(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                            int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows);
void mergeYCbCrPairs_scalar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                            uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows);
