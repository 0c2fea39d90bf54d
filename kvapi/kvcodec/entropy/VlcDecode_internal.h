// VlcDecode_internal.h - the read position, the plane position, the symbol actions and the decode
// loops shared by the block decoders.
//
// A block decoder (DetailBlockDecoder, LowpassBlockDecoder) is set up with one block's arguments
// and decodes it one table look-up at a time through step() while running(), which turns false
// once the block has ended (end marker, end symbol or full plane). decodeAlone runs one block;
// decodeTogether runs two independent blocks in one loop, so that the look-up -> skip -> load
// chains of both overlap. All of it is forced inline: a block decoder's state then stays in
// registers.
//
// Thread safety: one instance per decoder call.
#pragma once

#include <cstdint>
#include <cstring>

#include "kvapi/kvcodec/entropy/VlcTables.h"

namespace vlcdecode {

// Coded words read most significant bit first through a 64-bit buffer. Each skip loads the word
// after the one with the next unread bit (and no other word) into m_pending, at its place below
// the bits already held: when that word is held already the bits are the same, so the load needs
// no branch. skipShort leaves the new word apart until the next skip, so the next table look-up
// does not wait for the load: m_bits alone holds at least 20 bits after it.
class BitReader {
 public:
  BitReader(const uint32_t* word, int32_t bit)
      : m_words(word), m_position(static_cast<uint64_t>(bit)), m_bits(((uint64_t{word[0]} << 32) | word[1]) << bit) {}

  // The 32 bits from the read position on, and the first `bits` (1..13) of them.
  uint32_t window() const { return static_cast<uint32_t>((m_bits | m_pending) >> 32); }
  uint32_t peek(uint32_t bits) const { return static_cast<uint32_t>(m_bits >> (64 - bits)); }

  // REQUIRES: bits <= 32.
  void skip(uint32_t bits) {
    move(bits);
    m_bits |= m_pending;
    m_pending = 0;
  }

  // REQUIRES: bits <= 13.
  void skipShort(uint32_t bits) { move(bits); }

  // The address of the word before the one that holds the next unread bit.
  const uint32_t* result() const { return m_words + (m_position >> 5) - 1; }

 private:
  void move(uint32_t bits) {
    m_bits = (m_bits | m_pending) << bits;
    m_position += bits;
    m_pending = uint64_t{m_words[(m_position >> 5) + 1]} << (m_position & 31);
  }

  const uint32_t* m_words;  // the word with the start bit
  uint64_t m_position;      // the next unread bit, counted from the top of m_words[0]
  uint64_t m_bits;          // unread bits, left-aligned; with m_pending up to the end of the word
  uint64_t m_pending = 0;   // after the one with the next bit, zero below
};

// Row and column inside the width x height region; stores land only inside it. The region is
// zeroed row by row on construction. The column is kept as its distance from the row's end, so
// that the in-row test and the stores need no width.
class PlaneWriter {
 public:
  PlaneWriter(int16_t* plane, int32_t width, int32_t height, int32_t rowGapBytes)
      : m_rowEnd(plane + width),
        m_left(-int64_t{width}),
        m_stride(width + rowGapBytes / 2),
        m_width(width),
        m_height(width > 0 && height > 0 ? height : 0),
        m_rowsLeft(m_height) {
    for (int64_t y = 0; y < m_height; ++y) std::memset(plane + y * m_stride, 0, static_cast<size_t>(width) * 2);
  }

  bool full() const { return m_rowsLeft == 0; }

  // Ends the region at the current position: full() from now on, consumed() unchanged.
  void stop() {
    m_height -= m_rowsLeft;
    m_rowsLeft = 0;
  }

  // Stores the low 16 bits of `action` and moves on by its high 16 bits (1 for a value, the
  // length for a run of zeros, which stores the 0 already there).
  void act(uint32_t action) {
    m_rowEnd[m_left] = static_cast<int16_t>(action);
    advance(action >> 16);
  }

  void store(int16_t value) { act(0x10000u | static_cast<uint16_t>(value)); }

  // True when moving on by `columns` stays inside the current row.
  bool rowHolds(uint32_t columns) const { return m_left + columns < 0; }

  // Acts on `first` and then `second` when their moves, `columns` together, stay inside the row.
  // REQUIRES: rowHolds(columns).
  void actInRow(uint32_t first, uint32_t second, uint32_t columns) {
    m_rowEnd[m_left] = static_cast<int16_t>(first);
    m_rowEnd[m_left + (first >> 16)] = static_cast<int16_t>(second);
    m_left += columns;
  }

  void advance(int64_t columns) {
    m_left += columns;
    if (m_left >= 0) nextRows();
  }

  int32_t consumed() const { return static_cast<int32_t>((m_height - m_rowsLeft + 1) * m_width + m_left); }

 private:
  void nextRows() {
    const int64_t column = m_left + m_width;
    const int64_t rows = column < 2 * m_width ? 1 : column / m_width;
    if (rows >= m_rowsLeft) {
      m_rowsLeft = 0;
      m_left = -m_width;
      return;
    }
    m_rowsLeft -= rows;
    m_rowEnd += rows * m_stride;
    m_left = column - (rows + 1) * m_width;
  }

  int16_t* m_rowEnd;  // one past the current row's last sample
  int64_t m_left;     // the column minus the width: -width .. -1 inside the row
  int64_t m_stride;
  int64_t m_width;
  int64_t m_height;
  int64_t m_rowsLeft;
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
// action stores 0 and stays) and pairSymbolLengths. When the first symbol fills the plane the
// second is not read: the bits are consumed only once the plane has taken the first.
[[gnu::always_inline]] inline void decodePair(uint32_t entry, const uint32_t* actions, const uint8_t* lengths,
                                              BitReader& in, PlaneWriter& out) {
  const uint32_t first = actions[pairFirst(entry)];
  const uint32_t second = actions[pairSecond(entry)];
  if (out.rowHolds(pairAdvance(entry))) [[likely]] {
    out.actInRow(first, second, pairAdvance(entry));
    in.skipShort(pairLength(entry));
    return;
  }
  out.act(first);
  if (out.full()) {
    in.skipShort(lengths[pairFirst(entry)]);
    return;
  }
  in.skipShort(pairLength(entry));
  out.act(second);
}

// The top `bits` bits of `window` after its first `skip` bits, unsigned and sign-extended.
// REQUIRES: skip + bits <= 32, bits >= 1.
inline uint32_t extraBits(uint32_t window, uint32_t skip, uint32_t bits) { return (window << skip) >> (32 - bits); }
inline int32_t signedExtraBits(uint32_t window, uint32_t skip, uint32_t bits) {
  return static_cast<int32_t>(window << skip) >> (32 - bits);
}

// Decodes `block` to its end.
template <class Block>
[[gnu::always_inline]] inline void decodeAlone(Block& block) {
  while (block.running()) block.step();
}

// Decodes two blocks to their ends, a step of each in turn while both run. Each sees exactly the
// steps it would see alone. REQUIRES: the blocks write disjoint regions.
template <class First, class Second>
[[gnu::always_inline]] inline void decodeTogether(First& first, Second& second) {
  while (first.running() && second.running()) {
    first.step();
    second.step();
  }
  decodeAlone(first);
  decodeAlone(second);
}

}  // namespace vlcdecode
