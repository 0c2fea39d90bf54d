// VlcDecode_internal.h - the read position, the plane position and the symbol actions shared by the block decoders.
//
// Thread safety: one instance per decoder call.
#pragma once

#include <cstdint>
#include <cstring>

namespace vlcdecode {

// Coded words read most significant bit first through a 64-bit buffer refilled one word at a
// time: the buffer always holds the word with the next unread bit and, unless that bit is the
// first of its word, the word after it; no other word is read.
//
// skipShort refills without a branch, which the code lengths would make unpredictable, and
// keeps the new word apart (m_pending) until the next skip: the top 12 bits come from m_bits
// alone, so the next table look-up does not wait for the load.
class BitReader {
 public:
  BitReader(const uint32_t* word, int32_t bit)
      : m_next(word + 1), m_bits(uint64_t{word[0]} << (32 + bit)), m_count(32 - bit) {
    refill();
  }

  // The 32 bits from the read position on, and the first `bits` (1..12) of them.
  uint32_t window() const { return static_cast<uint32_t>((m_bits | m_pending) >> 32); }
  uint32_t peek(uint32_t bits) const { return static_cast<uint32_t>(m_bits >> (64 - bits)); }

  // REQUIRES: bits <= 32.
  void skip(uint32_t bits) {
    m_bits = (m_bits | m_pending) << bits;
    m_pending = 0;
    m_count -= bits;
    refill();
  }

  // REQUIRES: bits <= 12.
  void skipShort(uint32_t bits) {
    m_bits = (m_bits | m_pending) << bits;
    m_count -= bits;  // at least 20 bits stay
    const bool low = m_count < 32;
    // The word after the one with the next bit when low, else the last word already read.
    const uint64_t word = m_next[low ? 0 : -1];
    m_pending = (word << ((32 - m_count) & 63)) & (0 - uint64_t{low});
    m_next += low;
    m_count += low ? 32 : 0;
  }

  // The address of the word before the one that holds the next unread bit.
  const uint32_t* result() const { return m_next - (m_count > 32 ? 3 : 2); }

 private:
  void refill() {
    if (m_count < 32) {
      m_bits |= uint64_t{*m_next++} << (32 - m_count);
      m_count += 32;
    }
  }

  const uint32_t* m_next;  // the first word not in the buffer
  uint64_t m_bits;         // unread bits, left-aligned; at least the top 12 between calls
  uint64_t m_pending = 0;  // the rest of them
  uint32_t m_count;        // unread bits in m_bits | m_pending: 32..63 between calls
};

// Row and column inside the width x height region; stores land only inside it. The region is
// zeroed row by row on construction.
class PlaneWriter {
 public:
  PlaneWriter(int16_t* plane, int32_t width, int32_t height, int32_t rowGapBytes)
      : m_row(plane), m_stride(width + rowGapBytes / 2), m_width(width), m_height(width > 0 && height > 0 ? height : 0),
        m_rowsLeft(m_height) {
    for (int64_t y = 0; y < m_height; ++y) std::memset(plane + y * m_stride, 0, static_cast<size_t>(width) * 2);
  }

  bool full() const { return m_rowsLeft == 0; }

  // Stores the low 16 bits of `action` and moves on by its high 16 bits (1 for a value, the
  // length for a run of zeros, which stores the 0 already there).
  void act(uint32_t action) {
    m_row[m_column] = static_cast<int16_t>(action);
    advance(action >> 16);
  }

  void store(int16_t value) { act(0x10000u | static_cast<uint16_t>(value)); }

  void advance(int64_t columns) {
    m_column += columns;
    if (m_column >= m_width) nextRows();
  }

  int32_t consumed() const { return static_cast<int32_t>((m_height - m_rowsLeft) * m_width + m_column); }

 private:
  void nextRows() {
    const int64_t rows = m_column < 2 * m_width ? 1 : m_column / m_width;
    if (rows >= m_rowsLeft) {
      m_rowsLeft = 0;
      m_column = 0;
      return;
    }
    m_rowsLeft -= rows;
    m_row += rows * m_stride;
    m_column -= rows * m_width;
  }

  int16_t* m_row;  // the current row
  int64_t m_stride;
  int64_t m_width;
  int64_t m_height;
  int64_t m_rowsLeft;
  int64_t m_column = 0;
};

// PlaneWriter::act actions of `count` consecutive levels of one sign from `level` on: stores of
// reconstructCoefficient (VlcDecode.h), whose bits 5..20 of the product are computed modulo 2^32.
// REQUIRES: the levels are all > 0 or all <= 0.
inline void valueActions(uint32_t* actions, int32_t level, int32_t count, int32_t binwidth) {
  const uint32_t step = 2u * static_cast<uint32_t>(binwidth);
  uint32_t product = static_cast<uint32_t>(2 * (level > 0 ? level : level - 1) + 1) * static_cast<uint32_t>(binwidth);
  for (int32_t i = 0; i < count; ++i, product += step) actions[i] = 0x10000u | ((product >> 5) & 0xFFFFu);
}

// Acts on the one or two plain symbols of a pairDecodeTable entry (VlcTables.h) whose first
// symbol is not the marker, with the per-call actions of PlaneWriter::act by symbol (the marker's
// action stores 0 and stays). When the first symbol fills the plane the second is not read: the
// bits are consumed only once the plane has taken the first.
inline void decodePair(uint32_t entry, const uint32_t* actions, BitReader& in, PlaneWriter& out) {
  out.act(actions[(entry >> 8) & 0xFF]);
  if (out.full()) {
    in.skipShort(entry >> 24);
    return;
  }
  in.skipShort(entry & 0xFF);
  out.act(actions[(entry >> 16) & 0xFF]);
}

// The top `bits` bits of `window` after its first `skip` bits, unsigned and sign-extended.
// REQUIRES: skip + bits <= 32, bits >= 1.
inline uint32_t extraBits(uint32_t window, uint32_t skip, uint32_t bits) { return (window << skip) >> (32 - bits); }
inline int32_t signedExtraBits(uint32_t window, uint32_t skip, uint32_t bits) {
  return static_cast<int32_t>(window << skip) >> (32 - bits);
}

}  // namespace vlcdecode
