// SynthesisOps.h - the row primitives under every synthesis member, one table per SIMD twin.
//
// The members (SynthesisOutput.h) run the shared row pass and their output stage through one of
// these tables: the reference (portable C++) or a SIMD twin that leaves the same bytes for every
// input. A twin processes whole vectors and hands the remainder to narrower vectors or to the
// reference primitive, so the set of entries it writes is the reference's.
//
// Pointers to bands address entry 0 of a row; the reader needs entries -2 to n + 1 (horizontal
// primitives) or rows -2 to +2 around the row (vertical primitives) to be readable.
//
// Thread safety: the tables are constant; the primitives touch only the memory they are given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/kvcodec/kernels/SynthesisColour.h"

namespace kvkernels {

// Byte order of a 4-byte colour pixel.
enum class PixelOrder { kRgb0, kBgr0 };

struct SynthesisOps {
  // T[c] = E(k) (odd == false) or O(k) (odd == true) of column c, c = 0 to n - 1 (n a multiple of
  // 4). `l` is row k of the vertically low band, `h` row k of the vertically high band, and both
  // bands' neighbouring rows lie `pitch` samples apart.
  void (*verticalPass)(int16_t* t, const int16_t* l, const int16_t* h, ptrdiff_t pitch, int n, bool odd);
  // Both rows of verticalPass from one read of the bands: even[c] = E(k), odd[c] = O(k).
  void (*verticalPair)(int16_t* even, int16_t* odd, const int16_t* l, const int16_t* h, ptrdiff_t pitch, int n);
  // v[8s + 2j] = E(4s + j), v[8s + 2j + 1] = O(4s + j) over the rows `l` and `h`, for s = 0 to
  // steps - 1, j = 0 to 3.
  void (*horizontalPass)(int16_t* v, const int16_t* l, const int16_t* h, int steps);
  // out[i] = EightBitForm(v[i]) as a signed byte, i = 0 to n - 1.
  void (*toSigned8)(int8_t* out, const int16_t* v, int n);
  // out[i] = LumaByte(v[i]).
  void (*toLuma8)(uint8_t* out, const int16_t* v, int n);
  // The values of horizontalPass(v, l, h, steps) as 4-byte colour pixels (fourth byte 0): pixels
  // 2k and 2k + 1 (E(k) and O(k)) take the chroma bytes cb[k], cr[k]. With `nonTemporal`, whole
  // vectors stored at 16-byte aligned addresses bypass the cache (same bytes).
  void (*horizontalToColour)(uint8_t* out, const int16_t* l, const int16_t* h, const int8_t* cb, const int8_t* cr,
                             int steps, PixelOrder order, LumaGain gain, bool nonTemporal);
  // YUY2 pairs Y(2j), U, Y(2j + 1), V of n values (n a multiple of 8): U = cb[j] + 128,
  // V = cr[j] + 128, or 128 for both when cb and cr are null.
  void (*toYuy2)(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n);
  // Copies n bytes; with `nonTemporal` the whole aligned blocks bypass the cache.
  void (*storeBytes)(uint8_t* dst, const uint8_t* src, size_t n, bool nonTemporal);
  // Completes the non-temporal stores made so far (no-op in the reference).
  void (*storeFence)();
};

extern const SynthesisOps kSynthesisOpsScalar;
extern const SynthesisOps kSynthesisOpsSse2;
extern const SynthesisOps kSynthesisOpsAvx2;

// The table the members use: the best twin that the processor and KV_FORCE_ISA allow.
const SynthesisOps& ActiveSynthesisOps();

}  // namespace kvkernels
