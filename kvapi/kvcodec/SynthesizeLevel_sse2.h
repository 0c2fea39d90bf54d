// SynthesizeLevel_sse2.h - the inverse lifting of SynthesizeLevel.h in saturating 16-bit lanes.
//
// Same arguments, steps, order and boundary rule as the portable kernels, computed in 16-bit
// lanes with saturating sums and high-half products; the results therefore differ from the
// portable kernels in the last bits (8-bit outputs by one in a few per cent of the pixels), and
// every sample synthesizeLevelSse2 writes is even. Rows are produced 16 output columns at a
// time: W is rounded up to a multiple of 16 and the extra columns carry no meaning. The 16-bit
// and chroma forms write whole rounded-up rows; the grey and YUY2 forms write exactly
// 2 x ceil(W/2) columns per row, as the portable kernels do. The lanes run in registers of 16
// (AVX2) or 8 (SSE2), whichever KernelIsa allows; both give the same bytes.
// REQUIRES: as SynthesizeLevel.h, with every band row readable for ceil(W/16) x 8 samples (the
// rows are read in place) and room in the 16-bit and chroma outputs for the rounded-up widths;
// synthesizeLevelSse2: its output overlaps no band (finished rows are read back while later rows
// are lifted);
// synthesizeLevelToYUY2Sse2: frame start 16-byte aligned and line pitch a multiple of 8 pixels
// (it writes whole blocks with non-temporal stores and ends with a store fence), chroma planes
// readable for the rounded-up width.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

void synthesizeLevelSse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                         int16_t* hh, int32_t hhPitch, int16_t* out, int32_t outPitch, int32_t width, int32_t height);
void synthesizeLevelToChroma8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                  int32_t hlPitch, int16_t* hh, int32_t hhPitch, int8_t* out, int32_t outPitch,
                                  int32_t width, int32_t height);
void synthesizeLevelToYUY2Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                               int16_t* hh, int32_t hhPitch, const int8_t* cb, int32_t cbPitch, const int8_t* cr,
                               int32_t crPitch, uint8_t* frame, int32_t linePitch, int32_t width, int32_t height);
void synthesizeLevelToGrey8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                int32_t hlPitch, int16_t* hh, int32_t hhPitch, uint8_t* frame, int32_t linePitch,
                                int32_t width, int32_t height);
