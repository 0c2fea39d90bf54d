// SubbandDescriptor.h - one subband of a frame: its plane, position, size and coefficient buffer.
//
// A descriptor is filled from the block table (SubbandLayout.h) with no buffer; the decoder that
// owns the coefficient planes attaches one with setBuffer. Coefficients are signed 16-bit values,
// `pitch` apart from row to row.
//
// Thread safety: a plain record; its owner serialises access.
#pragma once

#include <cstdint>

struct SubbandDescriptor {
  int32_t plane = 0;  // 1 Y, 2 Cb, 3 Cr
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;                // in coefficients
  int16_t* coefficients = nullptr;  // sample (0, 0) of the subband
  int32_t place = 0;                // fine-to-coarse index of the quantiser tables

  // Stores `newPitch` and points the first coefficient four rows and four samples into `base`,
  // past the buffer's border.
  void setBuffer(int32_t newPitch, int16_t* base) {
    pitch = newPitch;
    coefficients = base + 4 * newPitch + 4;
  }
};
