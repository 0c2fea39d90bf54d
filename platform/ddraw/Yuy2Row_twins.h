// Yuy2Row_twins.h - the twins that convert whole YUY2 pixel pairs to 0x00RRGGBB, reference last.
//
// Both give, pixel for pixel, what rgbOfYCbCr gives (no tolerance). x86-64 always has SSE2, so
// readRow calls the SSE2 twin without a selector; the reference converts what is left of a row
// after whole SSE2 steps.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

namespace kvddraw {

// Converts `pairCount` pairs (Y0, Cb, Y1, Cr) at `pairs` into 2 * pairCount pixels at `out`.
void yuy2Row_sse2(const uint8_t* pairs, int64_t pairCount, uint32_t* out);
void yuy2Row_scalar(const uint8_t* pairs, int64_t pairCount, uint32_t* out);

}  // namespace kvddraw
