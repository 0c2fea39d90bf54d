// HalveRow_twins.h - the twins that take every other 32-bit pixel of a row, masked: a stretch to
// half the width. Reference last.
//
// Both give, pixel for pixel, what the reference gives, and read no pixel past the last one they
// take. x86-64 always has SSE2, so the stretch calls the SSE2 twin without a selector; the
// reference writes what is left of a row after whole SSE2 steps.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvgdi {

// out[j] = in[2 * j] & keep for j < count.
void halveRow_sse2(const uint32_t* in, size_t count, uint32_t keep, uint32_t* out);
void halveRow_scalar(const uint32_t* in, size_t count, uint32_t keep, uint32_t* out);

}  // namespace kvgdi
