// SynthesisOutput.h - the synthesis family: one or two inverse wavelet levels per call, stored as a
// 16-bit plane, a signed 8-bit chroma plane or frame-buffer pixels.
//
// Every member takes its bands LL, LH, HL, HH by margin origin and pitch (16-bit samples); LH must
// have LL's pitch and HH HL's (neighbouring rows are addressed with the partner's pitch). w and h are
// the size of the level's output; for the two-stage members (15 to 24) w is the width of the top
// level's low band and the top level, with its high band X, makes 2w columns. A member writes only
// its outputs and the margins of its input planes; afterwards nothing in a margin is defined.
//
// 8-bit chroma planes lie in the memory of a 16-bit plane of pitch P: row r at byte (r + 2) * 2P + 8
// from the base, signed bytes (component - 128). Frame-buffer pitches count 2 bytes (YUY2), 4 bytes
// (the 32-bit and the 24-bit layouts) or 1 byte (8-bit grey); the pointer addresses the pixel of
// (firstColumn, firstRow), and only pixels inside [firstColumn, endColumn) x [firstRow, endRow) are
// written (YUY2 members: whole pairs whose first column lies in the window).
//
// Build A (mmxOutputNN) and build B (mmxOutputNtNN, non-temporal stores and a closing store fence)
// leave the same bytes, except that the RGB colour writers (08 to 13, 21 to 23) of build B form the
// luma term with another multiplication, so a channel can be one higher.
//
// REQUIRES (unchecked): pitches from PlanePitch, planes allocated with their margins, every filtered
// line at least 5 samples long, 0 <= firstRow < endRow <= h, 0 <= firstColumn < endColumn <= w
// (two-stage: <= 2w; YUY2 two-stage members: even firstColumn and endColumn), and frame-buffer rows
// long enough for the window (YUY2: the window width rounded up to even).
//
// Thread safety: reentrant; no two concurrent calls may use the same planes, margins included.
#pragma once

#include <cstdint>

#define KV_SYNTHESIS_BANDS                                                                                  \
  int16_t *ll, uint32_t llPitch, int16_t *lh, uint32_t lhPitch, int16_t *hl, uint32_t hlPitch, int16_t *hh, \
      uint32_t hhPitch
#define KV_SYNTHESIS_CHROMA const int16_t *cb, uint32_t cbPitch, const int16_t *cr, uint32_t crPitch
#define KV_SYNTHESIS_WINDOW uint32_t firstRow, uint32_t endRow, uint32_t firstColumn, uint32_t endColumn

// 01: the level as a 16-bit plane (8*ceil(w/8) samples per row). 02: as signed 8-bit chroma bytes.
void mmxOutput01(KV_SYNTHESIS_BANDS, uint32_t w, uint32_t h, int16_t* out, uint32_t outPitch);
void mmxOutputNt01(KV_SYNTHESIS_BANDS, uint32_t w, uint32_t h, int16_t* out, uint32_t outPitch);
void mmxOutput02(KV_SYNTHESIS_BANDS, uint32_t w, uint32_t h, int16_t* out, uint32_t outPitch);
void mmxOutputNt02(KV_SYNTHESIS_BANDS, uint32_t w, uint32_t h, int16_t* out, uint32_t outPitch);

// One-level grey writers: 03 YUY2 (U = V = 128), 06 Y, Y, Y, 0, 07 Y, Y, Y, 14 one byte.
#define KV_SYNTHESIS_GREY_WRITER(name) \
  void name(KV_SYNTHESIS_BANDS, uint32_t w, uint32_t h, uint8_t* fb, uint32_t pitch, KV_SYNTHESIS_WINDOW)
KV_SYNTHESIS_GREY_WRITER(mmxOutput03);
KV_SYNTHESIS_GREY_WRITER(mmxOutputNt03);
KV_SYNTHESIS_GREY_WRITER(mmxOutput06);
KV_SYNTHESIS_GREY_WRITER(mmxOutputNt06);
KV_SYNTHESIS_GREY_WRITER(mmxOutput07);
KV_SYNTHESIS_GREY_WRITER(mmxOutputNt07);
KV_SYNTHESIS_GREY_WRITER(mmxOutput14);
KV_SYNTHESIS_GREY_WRITER(mmxOutputNt14);

// One-level colour writers: 04 YUY2 4:2:2, 05 YUY2 4:2:0, 08 R, G, B, 0, 09 B, G, R, 0, 10 B, G, R
// (4:2:2); 11, 12, 13 the same three layouts with 4:2:0 chroma (chroma row r / 2 for output row r).
#define KV_SYNTHESIS_COLOUR_WRITER(name)                                                                  \
  void name(KV_SYNTHESIS_BANDS, uint32_t w, uint32_t h, KV_SYNTHESIS_CHROMA, uint8_t* fb, uint32_t pitch, \
            KV_SYNTHESIS_WINDOW)
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput04);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt04);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput05);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt05);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput08);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt08);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput09);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt09);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput10);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt10);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput11);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt11);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput12);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt12);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutput13);
KV_SYNTHESIS_COLOUR_WRITER(mmxOutputNt13);

// Two-stage plane members: 15 stores the top level as 16-bit samples (8*ceil(w/4) per row, output
// pitch at least that + 4); 16 as a signed 8-bit chroma plane, made in place when `out` is `x`
// (byte row r then stands two rows behind band row r).
#define KV_SYNTHESIS_TWO_STAGE_PLANE(name) \
  void name(KV_SYNTHESIS_BANDS, int16_t* x, uint32_t xPitch, uint32_t w, uint32_t h, int16_t* out, uint32_t outPitch)
KV_SYNTHESIS_TWO_STAGE_PLANE(mmxOutput15);
KV_SYNTHESIS_TWO_STAGE_PLANE(mmxOutputNt15);
KV_SYNTHESIS_TWO_STAGE_PLANE(mmxOutput16);
KV_SYNTHESIS_TWO_STAGE_PLANE(mmxOutputNt16);

// Two-stage grey writers: 17 YUY2 (U = V = 128), 19 Y, Y, Y, 0, 20 Y, Y, Y, 24 one byte (pitch in
// bytes).
#define KV_SYNTHESIS_TWO_STAGE_GREY(name)                                                                         \
  void name(KV_SYNTHESIS_BANDS, int16_t* x, uint32_t xPitch, uint32_t w, uint32_t h, uint8_t* fb, uint32_t pitch, \
            KV_SYNTHESIS_WINDOW)
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutput17);
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutputNt17);
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutput19);
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutputNt19);
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutput20);
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutputNt20);
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutput24);
KV_SYNTHESIS_TWO_STAGE_GREY(mmxOutputNt24);

// Two-stage colour writers (4:2:2 chroma planes made by member 16): 18 YUY2, 21 R, G, B, 0,
// 22 B, G, R, 0, 23 B, G, R.
#define KV_SYNTHESIS_TWO_STAGE_COLOUR(name)                                                                            \
  void name(KV_SYNTHESIS_BANDS, int16_t* x, uint32_t xPitch, uint32_t w, uint32_t h, KV_SYNTHESIS_CHROMA, uint8_t* fb, \
            uint32_t pitch, KV_SYNTHESIS_WINDOW)
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutput18);
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutputNt18);
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutput21);
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutputNt21);
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutput22);
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutputNt22);
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutput23);
KV_SYNTHESIS_TWO_STAGE_COLOUR(mmxOutputNt23);
