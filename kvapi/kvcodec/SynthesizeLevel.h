// SynthesizeLevel.h - inverse CDF 9/7 lifting of one wavelet level, to a plane or to 8-bit output.
//
// From the four bands of a level (LL ceil(W/2) x ceil(H/2), HL floor(W/2) x ceil(H/2),
// LH ceil(W/2) x floor(H/2), HH floor(W/2) x floor(H/2); each as origin and pitch in samples) the
// kernels rebuild the W x H finer level in fixed point: every band row is lifted horizontally
// (LL with HL gives the even rows, LH with HH the odd rows), then every column vertically, with
// whole-sample symmetric extension at both ends and 32-bit two's-complement arithmetic.
//
// Outputs: synthesizeLevel stores each result's low 16 bits; the 8-bit forms convert a result s
// to c = clamp((s + 8) >> 4, -128, 127): synthesizeLevelToChroma8 stores c as a signed byte in a
// buffer laid out like a 16-bit plane of the given pitch (row r at 2 x r x pitch bytes),
// synthesizeLevelToGrey8 stores c + 128 (pitch in bytes), synthesizeLevelToYUY2 stores Y0, Cb, Y1,
// Cr per pixel pair with luma c + 128 and chroma sample n of row r of the two 8-bit planes plus
// 128 (pitch in 2-byte pixels).
//
// Side effects the caller sees: each band row gets its two mirrored continuation samples written
// after its end, and every output row is 2 x ceil(W/2) samples long (for an odd W one sample past
// the last column is written, without meaning).
// A call works in one pass over the bands with a scratch of 16 rows of 2 x ceil(W/2) 32-bit
// values (the last rows of each vertical stage).
// REQUIRES: W >= 5, H >= 4; two spare samples after every band row; output room as above.
//
// Thread safety: reentrant; a call needs exclusive use of its output and its band rows.
#pragma once

#include <cstdint>

void synthesizeLevel(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                     int16_t* hh, int32_t hhPitch, int16_t* out, int32_t outPitch, int32_t width, int32_t height);
void synthesizeLevelToChroma8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                              int16_t* hh, int32_t hhPitch, int8_t* out, int32_t outPitch, int32_t width,
                              int32_t height);
void synthesizeLevelToYUY2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                           int16_t* hh, int32_t hhPitch, const int8_t* cb, int32_t cbPitch, const int8_t* cr,
                           int32_t crPitch, uint8_t* frame, int32_t linePitch, int32_t width, int32_t height);
void synthesizeLevelToGrey8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                            int16_t* hh, int32_t hhPitch, uint8_t* frame, int32_t linePitch, int32_t width,
                            int32_t height);
