// StreamCopyRows.h - copying a block of rows between two planes of different pitches with stores
// that bypass the cache.
//
// The row unit is chosen once per call: with m = n rounded up to 16, when m fits in both pitches
// every row is copied as m bytes in 16-byte blocks; otherwise as 8 + 16k bytes, the smallest such
// length that reaches n. Stores are non-temporal and the call ends with a store fence.
//
// REQUIRES: rows >= 1, n >= 1, both pitches multiples of 8 and at least 16. Nothing is checked and
// nothing fails; no alignment is required of any pointer. Source and destination must not overlap.
//
// Thread safety: a plain function without state; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void mmxStreamCopyRows(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t n, uint32_t rows);

// The reference: the same row length, copied with ordinary stores.
void mmxStreamCopyRows_scalar(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t n,
                              uint32_t rows);

// The bytes copied per row for row length n and the two pitches.
uint32_t streamCopyRowBytes(uint32_t n, int32_t srcPitch, int32_t dstPitch);
