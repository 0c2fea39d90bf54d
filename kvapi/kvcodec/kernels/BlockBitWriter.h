// BlockBitWriter.h - writes codes most significant bit first into a block of 32-bit words.
//
// Bits are gathered in a 64-bit accumulator and stored a word at a time, so a code of up to 32
// bits lands at any bit position without a branch per bit.
//
// Thread safety: one writer per block; no shared state.
#pragma once

#include <cstdint>

namespace kvkernels {

class BlockBitWriter {
 public:
  // Continues the block after the top `usedBits` bits of block[0], which are kept.
  // REQUIRES: 0 <= usedBits < 32.
  BlockBitWriter(uint32_t* block, uint32_t usedBits) : m_block(block), m_next(block), m_used(usedBits) {
    if (usedBits != 0) m_bits = static_cast<uint64_t>(block[0] >> (32 - usedBits)) << (64 - usedBits);
  }

  // Appends the low `length` bits of `value`. REQUIRES: 1 <= length <= 32.
  void Put(uint32_t value, uint32_t length) {
    const uint64_t field = static_cast<uint64_t>(value) & (~uint64_t{0} >> (64 - length));
    m_bits |= field << (64 - m_used - length);
    m_used += length;
    if (m_used >= 32) {
      *m_next++ = static_cast<uint32_t>(m_bits >> 32);
      m_bits <<= 32;
      m_used -= 32;
    }
  }

  // Fills the current word with 1-bits, writes it and the scratch word after it (all ones), and
  // returns the number of words of the block.
  uint32_t Finish() {
    uint32_t count = static_cast<uint32_t>(m_next - m_block);
    if (m_used != 0) {
      *m_next++ = static_cast<uint32_t>((m_bits | (~uint64_t{0} >> m_used)) >> 32);
      ++count;
    }
    *m_next = 0xFFFFFFFFu;
    return count;
  }

 private:
  uint32_t* m_block;
  uint32_t* m_next;
  uint64_t m_bits = 0;
  uint32_t m_used;
};

}  // namespace kvkernels
