// LowBytes16.h - the low bytes of 16-bit samples taken out into a byte plane and put back.
//
// mmxLowBytesOf16: destination byte i = low byte of source sample i.
// mmxInsertLowBytes16: destination sample i = (its own high byte << 8) | source byte i.
// On a packed YCbCr 4:2:2 row the low bytes are the luma samples. Arguments: source, its pitch,
// destination, its pitch (bytes), width in samples, rows. Exactly the width is written.
//
// REQUIRES: width >= 1, rows >= 1; 16-bit areas start and step on even addresses. Nothing is
// checked; no further alignment is required.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxLowBytesOf16(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                     uint32_t rows);
void mmxInsertLowBytes16(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                         uint32_t rows);

// The references.
void mmxLowBytesOf16_scalar(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows);
void mmxInsertLowBytes16_scalar(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                                uint32_t rows);
