// Fixed16.h - conversions between byte planes and signed 16-bit fixed point with four fraction bits.
//
// A fixed-point sample v stands for v / 16; a centred byte b becomes (b - 128) * 16.
//   mmxBytesToFixed16:      f = (b - 128) * 16
//   mmxFixed16ToBytes:      b = clamp((int16)(f + 2056) >> 4, 0, 255)
//   mmxDiffBytesToFixed16:  f = (a - b) * 16
//   mmxAddFixed16ToBytes:   b' = clamp((int16)(16 * b + f + 8) >> 4, 0, 255)
// The 16-bit sums wrap, as the kernels' 16-bit lanes do; >> is an arithmetic shift. The sums do
// not wrap for fixed-point samples up to 30711 (mmxFixed16ToBytes) or for 16 * b + f + 8 within
// -32768..32767 (mmxAddFixed16ToBytes). Arguments: each source and then the destination, each
// followed by its pitch in bytes, then the width in samples and the rows. Exactly the width is
// written on each row.
//
// REQUIRES: width >= 1, rows >= 1; 16-bit areas start and step on even addresses. Nothing is
// checked; no further alignment is required.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxBytesToFixed16(const uint8_t* src, int32_t srcPitch, int16_t* dst, int32_t dstPitch, uint32_t width,
                       uint32_t rows);
void mmxFixed16ToBytes(const int16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                       uint32_t rows);
void mmxDiffBytesToFixed16(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int16_t* dst,
                           int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddFixed16ToBytes(const uint8_t* b, int32_t bPitch, const int16_t* f, int32_t fPitch, uint8_t* dst,
                          int32_t dstPitch, uint32_t width, uint32_t rows);

// The references.
void mmxBytesToFixed16_scalar(const uint8_t* src, int32_t srcPitch, int16_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows);
void mmxFixed16ToBytes_scalar(const int16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows);
void mmxDiffBytesToFixed16_scalar(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int16_t* dst,
                                  int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddFixed16ToBytes_scalar(const uint8_t* b, int32_t bPitch, const int16_t* f, int32_t fPitch, uint8_t* dst,
                                 int32_t dstPitch, uint32_t width, uint32_t rows);
