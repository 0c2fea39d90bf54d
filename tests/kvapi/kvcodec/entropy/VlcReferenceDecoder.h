// VlcReferenceDecoder.h - a plain block decoder, bit by bit from the canonical codes, for tests.
//
// It decodes exactly what VlcDecode.h describes (same signature and results) without lookup
// tables or bit windows, so it serves as the oracle of the fast decoders. It also reports the
// highest word index it read, counted from the descriptor.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/entropy/VlcTables.h"

namespace vlcref {

struct Decoded {
  int32_t consumed;
  const uint32_t* result;
  int64_t highestWordRead;
};

class BitReader {
 public:
  BitReader(const uint32_t* words, int64_t bit) : m_words(words), m_bit(bit) {}

  // The next n (1..32) bits without consuming them.
  uint32_t peek(int n) {
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i) {
      const int64_t b = m_bit + i;
      if (b >> 5 > m_highest) m_highest = b >> 5;
      bits = (bits << 1) | ((m_words[b >> 5] >> (31 - (b & 31))) & 1u);
    }
    return bits;
  }
  uint32_t take(int n) {
    const uint32_t bits = peek(n);
    m_bit += n;
    return bits;
  }
  int32_t takeSigned(int n) {
    const uint32_t bits = take(n);
    return (bits >> (n - 1)) ? static_cast<int32_t>(bits) - (1 << n) : static_cast<int32_t>(bits);
  }
  int64_t bit() const { return m_bit; }
  int64_t highest() const { return m_highest; }

 private:
  const uint32_t* m_words;
  int64_t m_bit;
  int64_t m_highest = -1;
};

// Canonical code reading: the first code and the first entry of each length.
class CanonicalCode {
 public:
  explicit CanonicalCode(VlcTableId id) : m_count(vlcEntryList(id, m_entries)) {
    for (int i = m_count - 1; i >= 0; --i) {
      const int length = m_entries[i].length;
      m_first[length] = m_entries[i].code;
      m_firstEntry[length] = i;
      ++m_perLength[length];
    }
  }

  // The symbol of the code at the reader's position, its code consumed; -1 when no code matches.
  int read(BitReader& in) const {
    uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
      code = (code << 1) | in.take(1);
      if (m_perLength[length] > 0 && code >= m_first[length] && code - m_first[length] < m_perLength[length])
        return m_entries[m_firstEntry[length] + static_cast<int>(code - m_first[length])].symbol;
    }
    return -1;
  }

 private:
  VlcEntry m_entries[256];
  int m_count;
  uint32_t m_first[17] = {};
  int m_firstEntry[17] = {};
  uint32_t m_perLength[17] = {};
};

// Bits 5..20 of (2t + 1) x binwidth as a two's-complement 16-bit number.
inline int16_t referenceCoefficient(int32_t level, int32_t binwidth) {
  const int64_t t = level > 0 ? level : level - 1;
  const uint64_t product = static_cast<uint64_t>((2 * t + 1) * static_cast<int64_t>(binwidth));
  return static_cast<int16_t>(static_cast<uint16_t>((product >> 5) & 0xFFFFu));
}

inline Decoded referenceDecode(VlcTableId id, const uint32_t* descriptor, int32_t startBit, int16_t* plane,
                               int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  static const CanonicalCode codes[3] = {CanonicalCode(vlcTable0), CanonicalCode(vlcTable1l),
                                         CanonicalCode(vlcTable1c)};
  const int64_t stride = width + rowGapBytes / 2;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) plane[y * stride + x] = 0;
  const int64_t total = static_cast<int64_t>(width) * height;
  int64_t index = 0;
  auto put = [&](int32_t level) {
    plane[index / width * stride + index % width] = referenceCoefficient(level, binwidth);
    ++index;
  };
  auto skip = [&](int64_t run) { index = index + run < total ? index + run : total; };
  auto signedValue = [](int32_t x, int32_t base) { return x >= 0 ? x + base : x - (base - 1); };

  BitReader in(descriptor, startBit);
  while (index < total) {
    if (in.peek(16) == 0xFFFFu) break;  // end marker
    const int symbol = codes[id].read(in);
    if (id == vlcTable0) {
      if (symbol == 0)
        put(signedValue(in.takeSigned(8), 124));
      else if (symbol == 1)
        put(signedValue(in.takeSigned(12), 252));
      else if (symbol == 128)
        put(signedValue(in.takeSigned(16), 2300));
      else if (symbol == 2)
        skip(in.take(4) + 5);
      else if (symbol == 3)
        skip(in.take(8) + 21);
      else if (symbol == 4)
        skip(in.take(12) + 277);
      else if (symbol >= 252)
        skip(symbol - 251);
      else
        put(symbol - 128);
    } else {
      static const int32_t kRunBase[12] = {18490, 2106, 1082, 570, 314, 186, 122, 90, 74, 66, 62, 60};
      static const int kRunBits[12] = {16, 14, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
      if (symbol == 253) break;
      if (symbol <= 64)
        put(symbol - 32);
      else if (symbol <= 123)
        skip(symbol - 64);
      else if (symbol >= 239 && symbol <= 250)
        skip(in.take(kRunBits[symbol - 239]) + kRunBase[symbol - 239]);
      else if (symbol == 255)
        put(signedValue(in.takeSigned(10), 33));
      else
        put(signedValue(in.takeSigned(14), 545));  // 254
    }
  }
  return {static_cast<int32_t>(index), descriptor + (in.bit() >> 5) - 1, in.highest()};
}

}  // namespace vlcref
