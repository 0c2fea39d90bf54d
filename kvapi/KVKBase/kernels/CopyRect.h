// CopyRect.h - rectangle copies out of planes of one-byte and two-byte pixels.
//
// Columns x0 to x1 - 1 and rows y0 to y1 - 1 of the source, entered at (x0, y0), are written to
// the destination from its own top-left sample, exactly x1 - x0 pixels a row. The remainder of a
// row (n mod 16 bytes, or n mod 8 pixels in pairs) is copied first, then whole blocks of 16 bytes.
//
// REQUIRES: y1 > y0 and rows of at least one block: x1 - x0 >= 16 for mmxCopyRect8, an even
// count of at least 8 for mmxCopyRect16. Nothing is checked and nothing fails; no alignment is
// required of any pointer or pitch. Source and destination must not overlap.
//
// Thread safety: plain functions without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxCopyRect8(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                  uint32_t y0, uint32_t y1);
void mmxCopyRect16(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                   uint32_t y0, uint32_t y1);

// The references: the simplest correct loops, kept callable for the twin checks.
void mmxCopyRect8_scalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                         uint32_t y0, uint32_t y1);
void mmxCopyRect16_scalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0,
                          uint32_t x1, uint32_t y0, uint32_t y1);
