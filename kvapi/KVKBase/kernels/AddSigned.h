// AddSigned.h - adding a signed term to a plane with saturation.
//
// With a a sample of the first source, b of the second and d of a signed 16-bit source:
//   mmxAddTwiceSigned8:  byte  = clamp(a + 2 * (b - 128), 0, 255)   (b offset binary)
//   mmxAddSigned16To8:   byte  = clamp(a + d, 0, 255)
//   mmxAddSaturated16:   int16 = clamp(a + b, -32768, 32767)
// Arguments: first source, its pitch, second source, its pitch, destination, its pitch (pitches
// in bytes), width (bytes for mmxAddTwiceSigned8, samples otherwise), rows. Exactly the width is
// written on each row. The destination may be either source.
//
// REQUIRES: width >= 1, rows >= 1; 16-bit areas start and step on even addresses. Nothing is
// checked; no further alignment is required.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxAddTwiceSigned8(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                        int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSigned16To8(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                       int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSaturated16(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                       int32_t dstPitch, uint32_t width, uint32_t rows);

// The references.
void mmxAddTwiceSigned8_scalar(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                               int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSigned16To8_scalar(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                              int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSaturated16_scalar(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                              int32_t dstPitch, uint32_t width, uint32_t rows);
