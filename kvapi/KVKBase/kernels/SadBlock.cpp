// SadBlock.cpp - the block SAD kernels as row sums over the selected twins.
#include "kvapi/KVKBase/kernels/SadBlock_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

// Reduces every fixed-size, subsampled and rectangle kernel to three general row sums: byte
// against byte, byte against a constant, and 16-bit against 16-bit. Each of these picks its twin
// once, on first use, and keeps it in a function-local static. The wrappers only choose start
// samples, strides and sizes, so a change to a general form reaches all the kernels built on it.
uint32_t sadRows(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                 uint32_t height) {
  static const SadRowsFn fn = pickKernelTwin(kSadRowsTwins);
  return fn(a, b, strideA, strideB, width, height);
}

uint32_t sadRowsToValue(const uint8_t* a, int32_t stride, uint8_t value, uint32_t width, uint32_t height) {
  static const SadRowsToValueFn fn = pickKernelTwin(kSadRowsToValueTwins);
  return fn(a, stride, value, width, height);
}

uint32_t sadRows16(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                   uint32_t height) {
  static const SadRows16Fn fn = pickKernelTwin(kSadRows16Twins);
  return fn(a, b, strideA, strideB, width, height);
}

// A width of 4 is below the smallest SSE2 step, so even the SSE2 twin does this block wholly in
// scalar code.
uint32_t sadBlock4x4(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB) {
  return sadRows(a, b, strideA, strideB, 4, 4);
}
uint32_t sadBlock8x8(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB) {
  return sadRows(a, b, strideA, strideB, 8, 8);
}
uint32_t sadBlock16x16(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB) {
  return sadRows(a, b, strideA, strideB, 16, 16);
}
uint32_t sadBlock32x32(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB) {
  return sadRows(a, b, strideA, strideB, 32, 32);
}

// Doubled strides make each call visit every second row. The first starts at row 0, column 0, the
// second at row 1, column 8, so 128 of the 256 samples are compared.
uint32_t sadBlock16x16Subsampled(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB) {
  return sadRows(a, b, 2 * strideA, 2 * strideB, 8, 8) +
         sadRows(areaRow(a, strideA, 1) + 8, areaRow(b, strideB, 1) + 8, 2 * strideA, 2 * strideB, 8, 8);
}

uint32_t sadBlock32x32Subsampled(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB) {
  // Indexed by the row modulo 4. For r = 1 the call starts at column 16 and visits rows 1, 5, 9 up
  // to 29; the four calls together compare 256 of 1024 samples.
  static constexpr uint32_t kFirstColumn[4] = {0, 16, 8, 24};
  uint32_t sum = 0;
  for (uint32_t r = 0; r < 4; ++r)
    sum += sadRows(areaRow(a, strideA, r) + kFirstColumn[r], areaRow(b, strideB, r) + kFirstColumn[r], 4 * strideA,
                   4 * strideB, 8, 8);
  return sum;
}

// Strides arrive in samples and sadRows16 wants bytes, hence the doubling: a stride of 16 samples
// becomes 32 bytes.
uint32_t sadBlock8x8Int16(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB) {
  return sadRows16(a, b, 2 * strideA, 2 * strideB, 8, 8);
}
uint32_t sadBlock16x16Int16(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB) {
  return sadRows16(a, b, 2 * strideA, 2 * strideB, 16, 16);
}

uint32_t sadBlock8x8SharedStride(const uint8_t* a, const uint8_t* b, int32_t stride) {
  return sadRows(a, b, stride, stride, 8, 8);
}

// Three consecutive rows from the top, then a single row at index 4; row 3 is skipped.
uint32_t sadBlock8x8Rows0124(const uint8_t* a, const uint8_t* b, int32_t stride) {
  return sadRows(a, b, stride, stride, 8, 3) +
         sadRows(areaRow(a, stride, 4), areaRow(b, stride, 4), stride, stride, 8, 1);
}

// The distance of unsigned bytes from 0 is their plain sum, so the constant form serves as a
// summing routine. For 64 samples the doubled sum is at most 32640.
uint32_t sadBlock8x8WithSum(const uint8_t* a, const uint8_t* b, int32_t stride, uint32_t* doubledSum) {
  *doubledSum = 2 * sadRowsToValue(a, stride, 0, 8, 8);
  return sadRows(a, b, stride, stride, 8, 8);
}

// The cast keeps the low byte, so a value of 300 compares against 44 and -1 against 255.
uint32_t sadToValue4x4(const uint8_t* block, int32_t stride, int32_t value) {
  return sadRowsToValue(block, stride, static_cast<uint8_t>(value), 4, 4);
}
uint32_t sadToValue8x8(const uint8_t* block, int32_t stride, int32_t value) {
  return sadRowsToValue(block, stride, static_cast<uint8_t>(value), 8, 8);
}
uint32_t sadToValue16x16(const uint8_t* block, int32_t stride, int32_t value) {
  return sadRowsToValue(block, stride, static_cast<uint8_t>(value), 16, 16);
}
uint32_t sadToValue32x32(const uint8_t* block, int32_t stride, int32_t value) {
  return sadRowsToValue(block, stride, static_cast<uint8_t>(value), 32, 32);
}

// Size comes before the strides here but after them in sadRows, so the arguments are reordered.
uint32_t sadRectangle(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height, int32_t strideA,
                      int32_t strideB) {
  return sadRows(a, b, strideA, strideB, width, height);
}
// Strides are already in bytes and pass through undoubled, unlike in the fixed-size 16-bit
// kernels.
uint32_t sadRectangleInt16(const int16_t* a, const int16_t* b, uint32_t width, uint32_t height, int32_t strideA,
                           int32_t strideB) {
  return sadRows16(a, b, strideA, strideB, width, height);
}
