// upscaleLinear2x.h - doubling a byte picture by linear interpolation.
//
// Writes 2W columns and 2H rows: even output rows are the source rows with rounded-up averages
// between neighbours (the last column repeated), odd rows the rounded-up average of the even rows
// above and below, and the last row a copy of the one above it.
//
// REQUIRES: W >= 1 and H >= 1. Allocates one line buffer and frees it before returning.
//
// Thread safety: a plain function; any thread, on memory the caller owns.
#pragma once

#include <cstdint>

void upscaleLinear2x(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                     uint32_t height);
