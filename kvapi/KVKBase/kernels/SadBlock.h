// SadBlock.h - sums of absolute differences of byte and 16-bit sample blocks.
//
// A block is given by its top-left sample and a signed stride: row r starts at pointer + r x
// stride. Byte samples have byte strides. 16-bit samples are signed, clamped to 0..255 before
// differencing; the fixed-size 16-bit kernels take strides in samples, sadRectangleInt16 in bytes.
// Every kernel returns its exact sum.
//
// sadBlock16x16Subsampled sums columns 0-7 of the even rows and 8-15 of the odd rows;
// sadBlock32x32Subsampled sums, on row r, the eight columns from 0, 16, 8 or 24 for r mod 4 = 0,
// 1, 2, 3. sadBlock8x8Rows0124 reads rows 0, 1, 2 and 4 only. sadBlock8x8WithSum also writes
// twice the sum of the first block's samples through `doubledSum`. sadToValue* compare every
// sample with the low byte of `value`. The rectangle kernels take a width in samples and return 0
// for an empty rectangle.
//
// REQUIRES: the rectangle kernels' width is a multiple of 8. Every pointer allows the reads
// described; no alignment is needed. Nothing is checked.
//
// Thread safety: plain functions without state; any thread.
#pragma once

#include <cstdint>

uint32_t sadBlock4x4(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB);
uint32_t sadBlock8x8(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB);
uint32_t sadBlock16x16(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB);
uint32_t sadBlock32x32(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB);
uint32_t sadBlock16x16Subsampled(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB);
uint32_t sadBlock32x32Subsampled(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB);
uint32_t sadBlock8x8Int16(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB);
uint32_t sadBlock16x16Int16(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB);

uint32_t sadBlock8x8SharedStride(const uint8_t* a, const uint8_t* b, int32_t stride);
uint32_t sadBlock8x8Rows0124(const uint8_t* a, const uint8_t* b, int32_t stride);
uint32_t sadBlock8x8WithSum(const uint8_t* a, const uint8_t* b, int32_t stride, uint32_t* doubledSum);

uint32_t sadToValue4x4(const uint8_t* block, int32_t stride, int32_t value);
uint32_t sadToValue8x8(const uint8_t* block, int32_t stride, int32_t value);
uint32_t sadToValue16x16(const uint8_t* block, int32_t stride, int32_t value);
uint32_t sadToValue32x32(const uint8_t* block, int32_t stride, int32_t value);

uint32_t sadRectangle(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height, int32_t strideA,
                      int32_t strideB);
uint32_t sadRectangleInt16(const int16_t* a, const int16_t* b, uint32_t width, uint32_t height, int32_t strideA,
                           int32_t strideB);

// The forms behind the kernels, any width; strides in bytes. And their references.
uint32_t sadRows(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB, uint32_t width, uint32_t height);
uint32_t sadRowsToValue(const uint8_t* a, int32_t stride, uint8_t value, uint32_t width, uint32_t height);
uint32_t sadRows16(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                   uint32_t height);
uint32_t sadRows_scalar(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                        uint32_t height);
uint32_t sadRowsToValue_scalar(const uint8_t* a, int32_t stride, uint8_t value, uint32_t width, uint32_t height);
uint32_t sadRows16_scalar(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                          uint32_t height);
