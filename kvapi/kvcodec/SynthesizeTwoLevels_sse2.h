// SynthesizeTwoLevels_sse2.h - the two-level synthesis of SynthesizeTwoLevels.h in saturating
// 16-bit lanes.
//
// Same arguments, geometry, row order and boundary rule as the portable members. Level 2 is the
// lifting of synthesizeLevelSse2, level 1 the SSE2 level-1 row (LevelOneRow.h) run on each level-2
// row as soon as it is lifted; the results differ from the portable members in the last bits (the
// 8-bit outputs by at most one in some pixels), and every sample of an odd column of
// synthesizeTwoLevelsSse2 is even. The 8-bit members convert v to clamp((v + 8) >> 4, -128, 127),
// the addition saturating, and add 128 byte-wise (wrapping) for the grey and YUY2 luma; the YUY2
// member copies the chroma bytes as the portable one does. Rows are computed in blocks of 16
// output columns. The 16-bit and chroma members write whole blocks, the extra columns without
// meaning; the grey and YUY2 members write exactly 2 x ceil(w / 2) columns per row, as the portable
// members do, the YUY2 one with non-temporal stores for the whole 16-pixel blocks of 16-byte
// aligned rows and a closing store fence. Level-1 rows are lifted one or two at a time; output
// row r is written after high band row r (and r + 1 when lifted with it) is read and before any
// later one is, so the chroma member may write over its own high band.
// REQUIRES: as SynthesizeTwoLevels.h, with every band row readable for ceil(w/16) x 8 samples (the
// rows are read in place), room in every 16-bit and chroma output row for the rounded-up width and,
// for the YUY2 member, chroma planes readable for half of it.
//
// Thread safety: reentrant; a call allocates its own scratch.
#pragma once

#include <cstdint>

void synthesizeTwoLevelsSse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                             int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w, int32_t h,
                             int16_t* out, int32_t outPitch);
void synthesizeTwoLevelsToChroma8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                      int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch,
                                      int32_t w, int32_t h, int8_t* out, int32_t outPitch);
void synthesizeTwoLevelsToYUY2Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                   int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w,
                                   int32_t h, const int8_t* cb, int32_t cbPitch, const int8_t* cr, int32_t crPitch,
                                   uint8_t* frame, int32_t linePitch);
void synthesizeTwoLevelsToGrey8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                    int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch,
                                    uint8_t* frame, int32_t linePitch, int32_t w, int32_t h);
