// DeinterlaceBlend.h - comb-artefact blending and the three-line median of woven 4:2:2 pictures.
//
// Comb measure of a column with samples a (line above), b (the line), c (line below), all 0..255:
//   P = floor((a - b) x (c - b) / 4), the high half of ((a - b) x 128) x ((c - b) x 128);
//   Q = the high half of the unsigned 16-bit product |a - c|^2 x K, K = 4 x t2 x t2 mod 2^16;
//   M = P - Q, subtracted with signed 16-bit saturation (Q read as a signed 16-bit value).
// Line y of a column is combed when S = 2 M(y) + M(y - 1) + M(y + 1), summed with signed 16-bit
// saturation in that order, exceeds t1 x t1 (mod 2^16, compared as signed 16-bit values). Lines
// 2, 4, ... are decided; when the height is even the last decided line, height - 2, has no
// M(y + 1) term; when it is odd the last line stays. Every measure is taken on the lines as they
// were before the call. A combed sample becomes the rounded-up average of the lines above and below.
// Lines 0 and 1 and all odd lines keep their values (the packed in-place form copies line 1 over
// line 0). A picture of fewer than 3 lines is left unchanged.
//
// Planar pictures: a luma plane and two chroma planes of half its width sharing one pitch; a
// chroma sample j is blended when luma column 2j is combed. Rows are processed and written back up
// to the width rounded up to 64 luma samples (32 chroma). Packed pictures: one 16-bit word per pixel,
// luma in the low byte; the test runs on the luma bytes and a combed pixel's whole word becomes the
// byte-wise average; rows are processed up to the width rounded up to 16 pixels.
// Pitches count bytes and may be negative.
// REQUIRES: every row is readable and writable up to the rounded-up width (the Plane storage rule
// gives that).
//
// Thread safety: reentrant; each call allocates and frees its own row of measures.
#pragma once

#include <cstdint>

namespace kvkernels {

// The comb filter of a planar 4:2:2 picture, in place.
void deinterlaceBlend(uint8_t* luma, int lumaPitch, uint8_t* cb, uint8_t* cr, int chromaPitch, int width, int height,
                      int t1, int t2);

// The comb filter of a packed 4:2:2 picture, in place; line 0 becomes a copy of line 1.
void deinterlaceBlendPacked(uint8_t* picture, int pitch, int width, int height, int t1, int t2);

// The packed filter with the result in `dst`: line 0 of `dst` is line 1 of `src`, undecided lines are
// copies of the source. A picture of fewer than 3 lines is copied unchanged.
// REQUIRES: `src` and `dst` do not overlap.
void deinterlaceBlendPackedCopy(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height,
                                int t1, int t2);

// As deinterlaceBlendPackedCopy, writing `dst` with non-temporal stores.
void deinterlaceBlendPackedStream(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height,
                                  int t1, int t2);

// Every odd line 1, 3, ... that has a line below it becomes, in all three planes, the byte-wise
// median of itself and its two neighbours; rows are processed up to the width rounded up to 16.
void medianLines(uint8_t* luma, int lumaPitch, uint8_t* cb, uint8_t* cr, int chromaPitch, int width, int height);

}  // namespace kvkernels
