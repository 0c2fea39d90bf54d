// LevelOneRow.h - level 1 of the two-level synthesis: one output row from a row of
// the level-1 low band L (n = ceil(w / 2) samples) and the same row of the level-1 high band X
// (w - n samples), in the portable and the SSE2 arithmetic (the latter also into signed bytes).
//
// Both forms lift R1 (e from L and the X neighbours), R2 (o from X and the e neighbours), R3 and R4
// with whole-sample symmetric extension at both ends of the w-sample row (high index -1 is index 0;
// past the end, position w - 1 + k is position w - 1 - k), and write the two mirrored samples of X
// past its end (positions w - n and w - n + 1) first. Output sample 2k is e[k], 2k + 1 is o[k].
//   Portable: 32-bit two's complement, products wrapping; R1 e = (L x 20155 >> 14) - (sum x 23627 >> 15),
//     R2 o = (X x 26637 >> 14) + (sum x -28931 >> 15), R3 e = e - (sum x -3472 >> 16),
//     R4 o = o + (sum x 25987 >> 14).
//   SSE2: 16-bit saturating values, hi(a, c) = (a x c) >> 16; R1 e = hi(4 L mod 2^16, 20155) -
//     hi(2 sum, 23627), R2 o = hi(2 X, 26637) - hi(sum, 28931), R3 e = e - hi(sum, -6944),
//     R4 o = 2 (o + hi(2 sum, 25987)); the two forms differ in the last bits.
// REQUIRES: w >= 5; X has its two spare samples after the row.
//
// The decoder's SSE2 flag chooses the form; the two are not interchangeable.
//
// Thread safety: reentrant; the caller owns the scratch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

namespace kvkernels {

// Writes out[0 .. 2 ceil(w / 2) - 1]; for an odd w out[w] repeats out[w - 2].
void LevelOneRowPortable(const int16_t* low, int16_t* high, int w, int32_t* out);

// Writes the two mirrored spare samples after each of `rows` high band rows of a w-column row,
// `pitch` samples apart.
void LevelOneHighSpares(int16_t* high, ptrdiff_t pitch, int rows, int w);

// 16-bit samples of the SSE2 scratch for one or two rows of w columns.
size_t LevelOneSse2ScratchSamples(int w);

// Writes out[0 .. w16 - 1], w16 = w rounded up to 16; columns from w on carry no meaningful values.
// Runs the best twin KernelIsa allows (every twin gives the same bytes).
// REQUIRES: `low` and `high` readable for w16 / 2 samples (the rows are read in place);
// `scratch` of LevelOneSse2ScratchSamples(w) samples.
void LevelOneRowSse2(const int16_t* low, int16_t* high, int w, int16_t* out, int16_t* scratch);

// One row of LevelOneRowsSse2 (16-bit output) or LevelOneRowsToSigned8Sse2 (bytes): its low and
// high band rows and its output.
template <class Out>
struct LevelOneRowJobOf {
  const int16_t* low;
  int16_t* high;
  Out* out;
};
using LevelOneRowJob = LevelOneRowJobOf<int16_t>;
using LevelOneRowJob8 = LevelOneRowJobOf<int8_t>;

// rows[0 .. count - 1] (count 1 or 2, no output overlapping another row's bands), each as
// LevelOneRowSse2 computes it; two rows at once take less time than one after the other.
// REQUIRES: each high row's spare samples already written (LevelOneHighSpares), best well before
// the call: a load over samples just stored waits for the stores.
void LevelOneRowsSse2(const LevelOneRowJob* rows, int count, int w, int16_t* scratch);

// The twins of LevelOneRowsSse2 in registers of 16 lanes (AVX2) and of 8 lanes (SSE2), best first.
using LevelOneRowFn = void (*)(const LevelOneRowJob* rows, int count, int w, int16_t* scratch);
void LevelOneRowLanes16(const LevelOneRowJob* rows, int count, int w, int16_t* scratch);
void LevelOneRowLanes8(const LevelOneRowJob* rows, int count, int w, int16_t* scratch);
using LevelOneRowTwin = KernelTwin<LevelOneRowFn>;
inline constexpr LevelOneRowTwin kLevelOneRowSse2Twins[] = {{"avx2", KernelIsa::kAvx2, LevelOneRowLanes16},
                                                            {"sse2", KernelIsa::kSse2, LevelOneRowLanes8}};

// LevelOneRowsSse2 with each output sample v written as the signed byte clamp((v + 8) >> 4, -128, 127),
// the addition saturating: out[0 .. w16 - 1]. An output may lie over its own high row, which is read
// before the output is written, but over no other row's bands. REQUIRES: as LevelOneRowsSse2.
void LevelOneRowsToSigned8Sse2(const LevelOneRowJob8* rows, int count, int w, int16_t* scratch);

// Its twins, as those of LevelOneRowsSse2.
using LevelOneRow8Fn = void (*)(const LevelOneRowJob8* rows, int count, int w, int16_t* scratch);
void LevelOneRow8Lanes16(const LevelOneRowJob8* rows, int count, int w, int16_t* scratch);
void LevelOneRow8Lanes8(const LevelOneRowJob8* rows, int count, int w, int16_t* scratch);
using LevelOneRow8Twin = KernelTwin<LevelOneRow8Fn>;
inline constexpr LevelOneRow8Twin kLevelOneRow8Sse2Twins[] = {{"avx2", KernelIsa::kAvx2, LevelOneRow8Lanes16},
                                                              {"sse2", KernelIsa::kSse2, LevelOneRow8Lanes8}};

}  // namespace kvkernels
