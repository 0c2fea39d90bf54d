// AnalysisPlaneSteps.h - one analysis level over a whole coefficient plane, for the levels after
// the first stage.
//
// Level step (31, 32): source S (W x rows) is split vertically; each vertical low-pass row is split
// at once horizontally into A (ceil(W/2) wide) and B (floor(W/2) wide), both ceil(rows/2) high;
// the vertical high-pass rows form C (W x floor(rows/2)), quantised by `factorC` in member 31.
// Vertical step (33, 34): S is split vertically into L (W x ceil(rows/2)) and H (W x floor(rows/2)),
// quantised by `factorL` and `factorH` in member 33. Members 32 and 34 do not quantise.
//
// Planes are given by their margin origin (KernelConventions.h). S's four margin rows above and
// below receive its whole-sample symmetric extension over columns 0 to 4 ceil(W/4) - 1 (exact when
// rows >= 5); the level step builds its line buffers in the first margin rows of A and B (exact
// extension when W >= 5). Rows of A and B are written over 4 ceil(W/8) columns, rows of C, L and H
// over 4 ceil(W/4); entries past the nominal width are undefined. The B builds write the same
// bytes, storing C, L and H past the cache.
// REQUIRES: W, rows >= 1; pitches by the plane rule; no output overlaps S or another output.
//
// Thread safety: reentrant; no state. A call writes its outputs and S's margins.
#pragma once

#include <cstdint>

namespace kvkernels {

void mmxAnalysisA31(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS, uint32_t factorC);
void mmxAnalysisA32(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS);
void mmxAnalysisA33(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS, uint32_t factorL, uint32_t factorH);
void mmxAnalysisA34(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS);

void mmxAnalysisB31(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS, uint32_t factorC);
void mmxAnalysisB32(int16_t* a, uint32_t pitchA, int16_t* b, uint32_t pitchB, int16_t* c, uint32_t pitchC,
                    uint32_t width, uint32_t rows, int16_t* s, uint32_t pitchS);
void mmxAnalysisB33(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS, uint32_t factorL, uint32_t factorH);
void mmxAnalysisB34(int16_t* l, uint32_t pitchL, uint32_t width, uint32_t rows, int16_t* h, uint32_t pitchH, int16_t* s,
                    uint32_t pitchS);

}  // namespace kvkernels
