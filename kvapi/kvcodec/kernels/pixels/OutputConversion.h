// OutputConversion.h - coefficient planes of 16-bit samples into frame-buffer pixels.
//
// Samples carry 4 fractional bits and are centred on zero: X8(c) = clamp(((c + 8) >> 4) + 128,
// 0, 255). Colour members read luma and two chroma planes (one chroma sample per luma pair, as many
// rows as luma) and write 2 x ceil(width / 2) pixels per row, so an odd width writes one pixel from
// the luma sample past the width. The RGB members apply the studio-range BT.601 matrix in 13-bit
// fixed point; convertYUY2 and the grey members write X8 values as they are. Grey members write
// exactly `width` pixels per row.
//
// Plane pitches count samples; `linePitch` counts the frame-buffer type's unit (2 bytes for YUY2,
// 4 bytes for the 32-bit and 24-bit layouts, 1 byte for the 8-bit layouts): row r starts
// r x linePitch x unit bytes after `out`. A BGR24 row is 3 x width bytes long, rows 4 x linePitch
// bytes apart.
// REQUIRES: width, height >= 0; the planes hold the samples read and `out` the pixels written.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

namespace kvkernels {

// FRAMEBUF_YUY2 colour: X8(y0), X8(Cb), X8(y1), X8(Cr) per pixel pair.
void convertYUY2(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                 uint8_t* out, int linePitch, int width, int height);
// FRAMEBUF_RGB colour: R, G, B, 0.
void convertRGB(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                uint8_t* out, int linePitch, int width, int height);
// FRAMEBUF_BGR colour: B, G, R, 0.
void convertBGR(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                uint8_t* out, int linePitch, int width, int height);
// FRAMEBUF_BGR24 colour: B, G, R.
void convertBGR24(const int16_t* luma, int lumaPitch, const int16_t* cb, int cbPitch, const int16_t* cr, int crPitch,
                  uint8_t* out, int linePitch, int width, int height);

// FRAMEBUF_YUY2 grey: X8(y), 128.
void convertGreyYUY2(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height);
// FRAMEBUF_RGB and FRAMEBUF_BGR grey: g, g, g, 0.
void convertGrey32(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height);
// FRAMEBUF_RGB24 and FRAMEBUF_BGR24 grey: g, g, g.
void convertGrey24(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height);
// FRAMEBUF_NB8 and FRAMEBUF_NB8M4 grey: g.
void convertGrey8(const int16_t* luma, int lumaPitch, uint8_t* out, int linePitch, int width, int height);

}  // namespace kvkernels
