// PackCoefficients.h - code one subband of quantised coefficients into a block's bit string.
//
// The block is an array of 32-bit words filled most significant bit first. Its first word is the
// header, whose upper `usedBits` bits the caller has set; coding starts right after them. After the
// last code the current word is filled with 1-bits. Samples are scanned row by row, left to right,
// with one zero-run counter that carries across row ends.
//
//   packCoefficients1, packCoefficients4   low bands (kinds 0x81, 0x82), low-band code
//   packCoefficients2, packCoefficients5   luma detail bands (kind 0x84), luma detail code
//   packCoefficients3, packCoefficients6   chroma detail bands (kind 0x83), chroma detail code
// 4 to 6 are the builds the decoder takes with flag 0x100; they write the same bits as 1 to 3.
//
// The detail packers drop a +1 or -1 whose four neighbours in the plane (left, right, above, below)
// are all 0 and clamp values beyond +-8736; the low-band packer codes every 16-bit value.
//
// Returns the number of words of the block, header and last partly filled word included.
// REQUIRES: `coefficients` is the block's sample (0, 0); width and rows at least 1; 0 <= usedBits
// < 32; room for one word past the returned count, which receives scratch (the caller writes the
// separator there). Detail packers read one sample beyond each border of the block, so the plane
// memory around it (margins or neighbouring subbands) must be readable.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

namespace kvkernels {

uint32_t packCoefficients1(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch);
uint32_t packCoefficients2(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch);
uint32_t packCoefficients3(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch);
uint32_t packCoefficients4(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch);
uint32_t packCoefficients5(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch);
uint32_t packCoefficients6(uint32_t* block, uint32_t usedBits, const int16_t* coefficients, uint32_t width,
                           uint32_t rows, uint32_t pitch);

}  // namespace kvkernels
