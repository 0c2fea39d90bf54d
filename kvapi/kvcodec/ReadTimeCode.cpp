// ReadTimeCode.cpp - bit fields, the record and the check of a time code word.
#include "kvapi/kvcodec/ReadTimeCode.h"

namespace {

// Turns the bits of a time code word into a record of numbers, filling it even when the returned
// check residue is non-zero, so callers must test the result.
constexpr int kCodeBits = 90;

inline uint32_t BitAt(const uint32_t* words, int p) { return (words[p / 32] >> (31 - p % 32)) & 1u; }

}  // namespace

uint32_t readBitField(const uint32_t* words, int first, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= BitAt(words, first + i) << i;
  return v;
}

uint32_t timeCodeCheck(const uint32_t* words) {
  uint32_t r = 0;
  // The 8-bit register rotates right, so positions 8 apart fold onto the same bit; the last eight,
  // 82 to 89, end on bits 0 to 7.
  for (int p = 0; p < kCodeBits; ++p) r = (r >> 1) | (((r & 1u) ^ BitAt(words, p)) << 7);
  return r;
}

uint32_t readTimeCode(const uint32_t* words, uint32_t* record) {
  auto f = [words](int first, int n) { return readBitField(words, first, n); };
  record[0] = f(46, 2) * 256 + f(36, 4) * 16 + f(26, 4);
  // Bit 5 of entry 0 is position 37, the second bit of F(36,4).
  record[1] = (record[0] & 0x20u) != 0 ? f(75, 1) : f(35, 1);
  record[2] = f(12, 2) * 10 + f(2, 4);
  record[3] = f(32, 3) * 10 + f(22, 4);
  record[4] = f(52, 3) * 10 + f(42, 4);
  record[5] = f(72, 2) * 10 + f(62, 4);
  record[6] = f(6, 4) * 16 + f(16, 4);
  record[7] = (f(66, 4) * 16 + f(56, 4)) * 4 + f(48, 2);
  record[8] = f(90, 6) * 16 + f(76, 4);
  return timeCodeCheck(words);
}
