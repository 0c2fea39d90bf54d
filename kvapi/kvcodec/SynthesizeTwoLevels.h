// SynthesizeTwoLevels.h - the last two levels of a component's inverse transform in one call.
//
// Level 2 rebuilds the n x h level-1 low band L (n = ceil(w / 2)) from LL ceil(n/2) x ceil(h/2),
// HL floor(n/2) x ceil(h/2), LH ceil(n/2) x floor(h/2) and HH floor(n/2) x floor(h/2) exactly as
// synthesizeLevel does, each result kept as its low 16 bits; level 1 lifts every row r of L with
// row r of the (w - n) x h level-1 high band X horizontally (LevelOneRow.h, portable arithmetic).
// Rows are written in order 0 .. h - 1, each of 2 x ceil(w / 2) samples (for an odd w one sample past
// the last column is written, without meaning). Output forms, as synthesizeLevel's: the 16-bit
// plane stores low 16 bits; the 8-bit forms convert s to c = clamp((s + 8) >> 4, -128, 127):
// chroma stores c as a signed byte in a buffer laid out like a 16-bit plane of the given pitch (row
// r at 2 x r x pitch bytes), grey stores c + 128 (pitch in bytes), YUY2 stores Y0, Cb, Y1, Cr with
// luma c + 128 and chroma sample k of row r of the two 8-bit planes plus 128 (pitch in 2-byte
// pixels).
//
// The chroma member may write over the high band it reads: 8-bit row r + 2 in the storage of
// high-band row r (8-bit origin 4 x pitch + 8 bytes, 16-bit origin 8 x pitch + 8 bytes into the
// same buffer, the high band's pitch) gives the same plane; the band's coefficients are lost.
//
// Side effects the caller sees: every band row, X included, gets its two mirrored continuation
// samples written after its end.
// REQUIRES: w >= 9, h >= 4; two spare samples after every band row; output room as above.
//
// Thread safety: reentrant; a call allocates its own scratch and needs exclusive use of its output
// and its band rows.
#pragma once

#include <cstdint>

void synthesizeTwoLevels(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                         int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w, int32_t h, int16_t* out,
                         int32_t outPitch);
void synthesizeTwoLevelsToChroma8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                  int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w,
                                  int32_t h, int8_t* out, int32_t outPitch);
void synthesizeTwoLevelsToYUY2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                               int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w, int32_t h,
                               const int8_t* cb, int32_t cbPitch, const int8_t* cr, int32_t crPitch, uint8_t* frame,
                               int32_t linePitch);
void synthesizeTwoLevelsToGrey8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch,
                                uint8_t* frame, int32_t linePitch, int32_t w, int32_t h);
