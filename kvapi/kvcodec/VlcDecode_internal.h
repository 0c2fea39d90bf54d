// VlcDecode_internal.h - the read position and the plane position shared by the block decoders.
//
// Thread safety: one instance per decoder call.
#pragma once

#include <cstdint>

namespace vlcdecode {

class BitCursor {
 public:
  BitCursor(const uint32_t* word, int32_t bit) : m_word(word), m_bit(static_cast<uint32_t>(bit)) { normalise(); }

  // The 32 bits from the read position on. Reads the next word only when the position is not
  // word-aligned.
  uint32_t window() const { return m_bit == 0 ? m_word[0] : (m_word[0] << m_bit) | (m_word[1] >> (32 - m_bit)); }

  void skip(uint32_t bits) {
    m_bit += bits;
    normalise();
  }

  // The address of the word before the one that holds the next unread bit.
  const uint32_t* result() const { return m_word - 1; }

 private:
  void normalise() {
    m_word += m_bit >> 5;
    m_bit &= 31;
  }

  const uint32_t* m_word;
  uint32_t m_bit;
};

// Row and column inside the width x height region; stores land only inside it.
class PlaneCursor {
 public:
  PlaneCursor(int16_t* plane, int32_t width, int32_t height, int32_t rowGapBytes)
      : m_plane(plane), m_stride(width + rowGapBytes / 2), m_width(width), m_height(width > 0 ? height : 0) {
    if (m_height < 0) m_height = 0;  // an empty subband is full at once
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) m_plane[static_cast<int64_t>(y) * m_stride + x] = 0;
  }

  bool full() const { return m_row >= m_height; }

  void store(int16_t value) {
    m_plane[static_cast<int64_t>(m_row) * m_stride + m_column] = value;
    advance(1);
  }

  void advance(int64_t columns) {
    const int64_t column = m_column + columns;
    if (column < m_width) {
      m_column = static_cast<int32_t>(column);
      return;
    }
    const int64_t rows = m_row + column / m_width;
    if (rows >= m_height) {
      m_row = m_height;
      m_column = 0;
      return;
    }
    m_row = static_cast<int32_t>(rows);
    m_column = static_cast<int32_t>(column % m_width);
  }

  int32_t consumed() const { return m_row * m_width + m_column; }

 private:
  int16_t* m_plane;
  int32_t m_stride;
  int32_t m_width;
  int32_t m_height;
  int32_t m_row = 0;
  int32_t m_column = 0;
};

// The top `bits` bits of `window` after its first `skip` bits, unsigned and sign-extended.
// REQUIRES: skip + bits <= 32, bits >= 1.
inline uint32_t extraBits(uint32_t window, uint32_t skip, uint32_t bits) { return (window << skip) >> (32 - bits); }
inline int32_t signedExtraBits(uint32_t window, uint32_t skip, uint32_t bits) {
  return static_cast<int32_t>(window << skip) >> (32 - bits);
}

}  // namespace vlcdecode
