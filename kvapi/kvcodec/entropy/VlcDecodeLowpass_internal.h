// VlcDecodeLowpass_internal.h - the block decoder of low-pass blocks (vlcTable0), one look-up per step.
//
// Thread safety: one instance per block.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/entropy/VlcDecode.h"
#include "kvapi/kvcodec/entropy/VlcDecode_internal.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"

namespace vlcdecode {

class LowpassBlockDecoder {
 public:
  // The arguments of VlcDecode.h's decoders.
  [[gnu::always_inline]] LowpassBlockDecoder(const uint32_t* descriptor, int32_t startBit, int16_t* plane,
                                             int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth)
      : m_pairs(pairDecodeTable(vlcTable0)),
        m_symbols(lowpassDecodeTable()),
        m_codes(vlcCodePairs(vlcTable0)),
        m_lengths(pairSymbolLengths(vlcTable0)),
        m_binwidth(binwidth),
        m_out(plane, width, height, rowGapBytes),
        m_in(descriptor, startBit) {
    // Values 5..251 (not 128), short runs 252..255 and the runs of symbol 2 that pairDecodeTable
    // gives as symbols 256.. are handled alike; the other symbols have action 0, which for the
    // marker of pairDecodeTable (4) stores 0 and stays.
    for (int s = 0; s <= 4; ++s) m_actions[s] = 0;
    // Each range of values has one more, a whole number of vectors, set next.
    valueActions(m_actions + 5, -123, 124, binwidth);
    m_actions[128] = 0;
    valueActions(m_actions + 129, 1, 124, binwidth);
    for (uint32_t s = 252; s < kPairSymbols; ++s) m_actions[s] = (s - 251) << 16;
  }

  [[gnu::always_inline]] explicit LowpassBlockDecoder(const VlcBlockJob& j)
      : LowpassBlockDecoder(j.descriptor, j.startBit, j.plane, j.width, j.height, j.rowGapBytes, j.binwidth) {}

  [[gnu::always_inline]] bool running() const { return !m_out.full(); }

  // Decodes the symbols of one look-up. REQUIRES: running().
  [[gnu::always_inline]] void step() {
    const uint32_t pair = m_pairs[m_in.peek(kPairDecodeBits)];
    if (pairLength(pair) != 0) [[likely]] {  // not the marker: values and runs with short codes
      decodePair(pair, m_actions, m_lengths, m_in, m_out);
      return;
    }
    const uint32_t window = m_in.window();
    const int symbol = m_symbols[window >> 16];
    if (const uint32_t action = m_actions[symbol]) {
      m_in.skip(m_codes[symbol].lcode);
      m_out.act(action);
      return;
    }
    switch (symbol) {
      case 0:
      case 1:
      case 128: {
        const uint32_t bits = symbol == 128 ? kLowpassWideValueBits : kLowpassEscapeBits[symbol];
        const int32_t base = symbol == 0 ? 124 : symbol == 1 ? 252 : 2300;
        const int32_t x = signedExtraBits(window, 16, bits);
        m_in.skip(16 + bits);
        m_out.store(reconstructCoefficient(x >= 0 ? x + base : x - (base - 1), m_binwidth));
        break;
      }
      case 2:
        m_in.skip(5 + kLowpassEscapeBits[2]);
        m_out.advance(extraBits(window, 5, kLowpassEscapeBits[2]) + 5);
        break;
      case 3:
        m_in.skip(8 + kLowpassEscapeBits[3]);
        m_out.advance(extraBits(window, 8, kLowpassEscapeBits[3]) + 21);
        break;
      default:  // 4
        if ((window >> 16) == 0xFFFF) {
          m_out.stop();
          return;
        }
        m_in.skip(16 + kLowpassEscapeBits[4]);
        m_out.advance(extraBits(window, 16, kLowpassEscapeBits[4]) + 277);
        break;
    }
  }

  [[gnu::always_inline]] int32_t consumed() const { return m_out.consumed(); }
  [[gnu::always_inline]] const uint32_t* result() const { return m_in.result(); }

 private:
  uint32_t m_actions[kPairSymbols];
  const uint32_t* m_pairs;
  const uint8_t* m_symbols;
  const VlcCodePair* m_codes;
  const uint8_t* m_lengths;
  int32_t m_binwidth;
  PlaneWriter m_out;
  BitReader m_in;
};

}  // namespace vlcdecode
